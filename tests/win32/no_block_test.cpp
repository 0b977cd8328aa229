// Nothing in place of a file blocks its reader, and a store lock kept by another process holds
// a change back only for a while: the change then fails and the file stays as it was.
#include "platform/win32/win32.h"

#include "support/held_lock.h"
#include "win32/temp_home.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

namespace {

namespace fs = std::filesystem;

class NoBlock : public TempHome {
protected:
    // Runs `call` on a thread and reports whether it came back within a generous bound: a hang
    // detector, not a timing. A call that did not is then let go by `unblock`.
    static bool Returns(const std::function<void()>& call, const std::function<void()>& unblock) {
        std::packaged_task<void()> task(call);
        std::future<void> done = task.get_future();
        std::thread runner(std::move(task));
        const bool returned = done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        if (!returned) unblock();
        runner.join();
        return returned;
    }
    // The same for a reader that may wait on a FIFO: opening its other end lets it go.
    static bool Returns(const std::string& fifo, const std::function<void()>& call) {
        return Returns(call, [&] {
            if (fifo.empty()) return;
            int end = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
            if (end >= 0) close(end);
        });
    }

    // Puts `kind` where `path` should be a file: "fifo", "dir", "device" (a link to one),
    // "link to fifo", "dangling link", or "link to file" (a regular file holding `text`).
    void Plant(const std::string& kind, const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        const std::string aside = root + "/aside";
        if (kind == "fifo") {
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        } else if (kind == "dir") {
            fs::create_directory(path);
        } else if (kind == "device") {
            fs::create_symlink("/dev/zero", path);
        } else if (kind == "link to fifo") {
            ASSERT_EQ(mkfifo(aside.c_str(), 0600), 0);
            fs::create_symlink(aside, path);
        } else if (kind == "dangling link") {
            fs::create_symlink(root + "/nothing", path);
        } else if (kind == "link to file") {
            Write(aside, text);
            fs::create_symlink(aside, path);
        }
    }
    // The FIFO a blocked reader of `kind` would be waiting on.
    std::string FifoOf(const std::string& kind, const std::string& path) const {
        if (kind == "fifo") return path;
        if (kind == "link to fifo") return root + "/aside";
        return {};
    }
};

struct Kind {
    const char* name;
    bool read;        // a regular file behind it: read as usual
    DWORD iniError;   // GetPrivateProfileStringW's error when not read
};
const Kind kKinds[] = {
    {"fifo", false, ERROR_INVALID_PARAMETER},
    {"dir", false, ERROR_INVALID_PARAMETER},
    {"device", false, ERROR_INVALID_PARAMETER},
    {"link to fifo", false, ERROR_INVALID_PARAMETER},
    {"dangling link", false, ERROR_FILE_NOT_FOUND},
    {"link to file", true, ERROR_SUCCESS},
};

TEST_F(NoBlock, WholeFileReadsTakeRegularFilesOnly) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        const std::string path = root + "/whole/" + k.name;
        Plant(k.name, path, "bytes");
        bool ok = true;
        std::string bytes;
        ASSERT_TRUE(Returns(FifoOf(k.name, path), [&] { ok = Win32ReadFileWhole(path, &bytes, 1u << 20); }));
        EXPECT_EQ(ok, k.read);
        if (k.read) {
            EXPECT_EQ(bytes, "bytes");
        }
        fs::remove(root + "/aside");
    }
}

TEST_F(NoBlock, ProfileReadsAnswerTheDefaultAtOnceAndWritesLeaveTheThingInPlace) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        const std::string path = root + "/skin/main.ini";
        const std::wstring file = W(path);
        Plant(k.name, path, "[SKINIMAGE]\r\nFLAGS=1\r\n");
        wchar_t buffer[64] = L"";
        DWORD n = 0, error = 0;
        UINT number = 0;
        ASSERT_TRUE(Returns(FifoOf(k.name, path), [&] {
            n = GetPrivateProfileStringW(L"SKINIMAGE", L"FLAGS", L"none", buffer, 64, file.c_str());
            error = GetLastError();
            number = GetPrivateProfileIntW(L"SKINIMAGE", L"FLAGS", 7, file.c_str());
        }));
        if (k.read) {
            EXPECT_EQ(std::wstring(buffer, n), L"1");
            EXPECT_EQ(number, 1u);
        } else {
            EXPECT_EQ(std::wstring(buffer, n), L"none");
            EXPECT_EQ(error, k.iniError);
            EXPECT_EQ(number, 7u);
        }
        if (k.name != std::string("dangling link")) {
            const fs::file_type planted = fs::symlink_status(path).type();
            BOOL wrote = TRUE;
            ASSERT_TRUE(Returns(FifoOf(k.name, path), [&] {
                wrote = WritePrivateProfileStringW(L"SKINIMAGE", L"FLAGS", L"0", file.c_str());
            }));
            EXPECT_EQ(wrote != FALSE, k.read);
            // What is not a file stays in its place.
            if (!k.read) {
                EXPECT_EQ(fs::symlink_status(path).type(), planted);
            }
        }
        fs::remove_all(root + "/skin");
        fs::remove(root + "/aside");
    }
}

TEST_F(NoBlock, RegistryStoreThatIsNoFileIsRefusedAtOnceAndKept) {
    const std::string store = root + "/config/Dodaruvuri/registry.ini";
    for (const Kind& k : kKinds) {
        if (k.read || k.name == std::string("dangling link")) continue;
        SCOPED_TRACE(k.name);
        Plant(k.name, store, "");
        LSTATUS opened = ERROR_SUCCESS, created = ERROR_SUCCESS;
        ASSERT_TRUE(Returns(FifoOf(k.name, store), [&] {
            HKEY key = nullptr;
            opened = RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Dodaruvuri", 0, KEY_READ, &key);
            created = RegCreateKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Dodaruvuri", 0, nullptr, 0, KEY_WRITE,
                                      nullptr, &key, nullptr);
        }));
        EXPECT_EQ(opened, ERROR_ACCESS_DENIED);
        EXPECT_EQ(created, ERROR_ACCESS_DENIED);
        EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(store)));
        fs::remove_all(store);
        fs::remove(root + "/aside");
    }
}

TEST_F(NoBlock, CursorFileThatIsAFifoIsRefusedAtOnce) {
    const std::string path = root + "/arrow.cur";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    HCURSOR cursor = reinterpret_cast<HCURSOR>(1);
    DWORD error = 0;
    ASSERT_TRUE(Returns(path, [&] {
        cursor = LoadCursorFromFileW(W(path).c_str());
        error = GetLastError();
    }));
    EXPECT_EQ(cursor, nullptr);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_DATA));
}

// Another process keeps the store's lock file: reads go on, changes give up with
// ERROR_TIMEOUT and leave the file byte for byte, and once the lock is free they land.
TEST_F(NoBlock, StoreLockKeptByAnotherProcessFailsTheChangeAndKeepsTheFile) {
    const std::string folder = root + "/config/Dodaruvuri";
    const std::string before =
        "[HKEY_CURRENT_USER\\SOFTWARE\\Dodaruvuri]\r\nLANGUAGE=dword:00000409\r\n";
    Write(folder + "/registry.ini", before);

    HeldLock held(folder + "/registry.lock");
    ASSERT_TRUE(held.Held());

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Dodaruvuri", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    DWORD value = 0, size = sizeof value, type = 0;
    EXPECT_EQ(RegQueryValueExW(key, L"LANGUAGE", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 0x409u);
    // An existing key is opened without a change, so without the lock.
    HKEY same = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Dodaruvuri", 0, nullptr, 0, KEY_WRITE, nullptr,
                              &same, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(same);

    value = 0x407;
    LSTATUS set = ERROR_SUCCESS, created = ERROR_SUCCESS;
    ASSERT_TRUE(Returns(
        [&] {
            set = RegSetValueExW(key, L"LANGUAGE", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4);
            created = RegCreateKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Other", 0, nullptr, 0, KEY_WRITE, nullptr,
                                      &same, nullptr);
        },
        [&] { held.Release(); }));
    EXPECT_EQ(set, ERROR_TIMEOUT);
    EXPECT_EQ(created, ERROR_TIMEOUT);
    EXPECT_EQ(Read(folder + "/registry.ini"), before);

    held.Release();
    EXPECT_EQ(RegSetValueExW(key, L"LANGUAGE", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(Read(folder + "/registry.ini"),
              "[HKEY_CURRENT_USER\\SOFTWARE\\Dodaruvuri]\r\nLANGUAGE=dword:00000407\r\n");
}

}  // namespace
