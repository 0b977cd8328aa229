/*
 * Checks the layer that carries registered messages, window lookups, message filters and named
 * mutexes across a Win32Bus installed with Win32SetBus. FakeBus stands in for the other side: it
 * hands out its own message ids and records every post, send, broadcast and filter change, so each
 * test compares what reached it with what the local calls returned. Ids registered before any bus
 * exist are handed to the bus when it is set, and Win32MessageToBus and Win32MessageFromBus
 * translate between local and bus ids.
 */
#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A bus that records what reaches it and hands out its own registered ids.
struct FakeBus : Win32Bus {
    // Ids are 0xF000 plus the number of names seen so far, so the third name gets 0xF003; the name
    // "refused" gets 0, a failed registration.
    UINT RegisterMessage(const std::wstring& name) override {
        names.push_back(name);
        return name == L"refused" ? 0 : 0xF000 + static_cast<UINT>(names.size());
    }
    BOOL Post(HWND hwnd, UINT message, WPARAM, LPARAM) override {
        posts.push_back({hwnd, message});
        return TRUE;
    }
    // Always answers 77 and reports success, so a returned 77 shows the send went over the bus.
    LRESULT Send(HWND hwnd, UINT message, WPARAM, LPARAM, UINT, bool* ok) override {
        sends.push_back({hwnd, message});
        *ok = true;
        return 77;
    }
    void Broadcast(UINT message, WPARAM, LPARAM, bool, UINT) override {
        broadcasts.push_back(message);
    }
    // Only the title "remote" finds a window, the foreign one; every other lookup gives nullptr.
    HWND FindWindow(const std::wstring*, const std::wstring* title) override {
        return title && *title == L"remote" ? foreign : nullptr;
    }
    // Claims the name already exists yet gives no mutex, a case CreateMutexW must turn into
    // failure.
    std::shared_ptr<Win32MutexObject> CreateNamedMutex(const std::wstring&, bool,
                                                       bool* existed) override {
        *existed = true;
        return nullptr;
    }
    void MessageFilterChanged(UINT message, bool admitted) override {
        if (admitted) filtered.push_back(message);
    }
    std::vector<std::wstring> names;
    std::vector<std::pair<HWND, UINT>> posts, sends;
    std::vector<UINT> broadcasts, filtered;
    // Built with 999999 in the upper 32 bits, where window handles carry their process id, so it
    // reads as another process's window.
    HWND foreign = reinterpret_cast<HWND>((std::uintptr_t{999999} << 32) | 5);
};

LRESULT CALLBACK RecordProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // 0xC000 and above is the range of registered messages; the id that arrived is kept in the
    // user data for the test to read, and the result is wParam plus lParam, 40 + 2 = 42.
    if (message >= 0xC000) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(message));
        return static_cast<LRESULT>(wParam + lParam);
    }
    if (message == WM_COPYDATA) {
        auto* data = reinterpret_cast<COPYDATASTRUCT*>(lParam);
        // Encodes both fields in the result: dwData 10 and 40 bytes give 10 * 1000 + 40 = 10040.
        return static_cast<LRESULT>(data->dwData * 1000 + data->cbData);
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

class Remote : public ::testing::Test {
protected:
    void SetUp() override {
        // A class can be registered only once per process, so the static runs the registration for
        // the first test alone.
        static bool registered = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = RecordProc;
            wc.lpszClassName = L"RemoteTestWindow";
            return RegisterClassExW(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        hwnd = CreateWindowExW(0, L"RemoteTestWindow", L"local", WS_POPUP, 0, 0, 10, 10, nullptr,
                               nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
    }
    void TearDown() override {
        // Removes the bus so the next test starts with none, as the early-registration test needs.
        Win32SetBus(nullptr);
        DestroyWindow(hwnd);
    }
    FakeBus bus;
    HWND hwnd = nullptr;
};

TEST_F(Remote, EarlyRegistrationsAreTranslatedAtTheBusBoundary) {
    UINT early = RegisterWindowMessageW(L"remote-test-early");  // before any bus, as at start-up
    ASSERT_NE(early, 0u);
    // Setting the bus passes the names registered so far to it, the early one last.
    Win32SetBus(&bus);
    ASSERT_EQ(bus.names.back(), L"remote-test-early");
    UINT busId = Win32MessageToBus(early);
    EXPECT_EQ(busId, 0xF000u + bus.names.size());
    EXPECT_EQ(Win32MessageFromBus(busId), early);
    // Names match without regard to case, and the local id from before the bus is returned again.
    EXPECT_EQ(RegisterWindowMessageW(L"REMOTE-TEST-EARLY"), early);  // local id stays

    // Registered after the bus: the bus's id is used locally too when free.
    UINT later = RegisterWindowMessageW(L"remote-test-later");
    EXPECT_EQ(Win32MessageToBus(later), later);
    // The bus refuses this name, so the registration fails with 0.
    EXPECT_EQ(RegisterWindowMessageW(L"refused"), 0u);

    // Outgoing: bus ids.
    PostMessageW(bus.foreign, early, 1, 2);
    EXPECT_EQ(SendMessageW(bus.foreign, early, 1, 2), 77);
    PostMessageW(HWND_BROADCAST, early, 0, 0);
    // Only the PostMessageW to the foreign window counts here; the broadcast reaches Broadcast,
    // not Post.
    ASSERT_EQ(bus.posts.size(), 1u);
    EXPECT_EQ(bus.posts[0], std::make_pair(bus.foreign, busId));
    EXPECT_EQ(bus.sends[0], std::make_pair(bus.foreign, busId));
    EXPECT_EQ(bus.broadcasts, std::vector<UINT>{busId});
    EXPECT_EQ(FindWindowW(nullptr, L"remote"), bus.foreign);
    EXPECT_EQ(FindWindowW(nullptr, L"local"), hwnd);  // local windows first
}

TEST_F(Remote, OnlyAdmittedMessagesComeInFromOutside) {
    UINT admitted = RegisterWindowMessageW(L"remote-test-admitted");
    UINT other = RegisterWindowMessageW(L"remote-test-other");
    Win32SetBus(&bus);
    EXPECT_FALSE(ChangeWindowMessageFilter(0, MSGFLT_ADD));  // a failed registration's id
    ASSERT_TRUE(ChangeWindowMessageFilter(admitted, MSGFLT_ADD));
    // The bus learns of the admission by its own id, not the local one.
    EXPECT_EQ(bus.filtered, std::vector<UINT>{Win32MessageToBus(admitted)});

    bool delivered = false;
    // The bus id is turned back into the local id before the procedure runs, which stores it in
    // the user data.
    EXPECT_EQ(Win32DeliverFromOutside(hwnd, Win32MessageToBus(admitted), 40, 2, true, &delivered), 42);
    EXPECT_TRUE(delivered);
    EXPECT_EQ(static_cast<UINT>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)), admitted);

    // Registered but never admitted, so it stops at the filter.
    Win32DeliverFromOutside(hwnd, Win32MessageToBus(other), 1, 1, true, &delivered);
    EXPECT_FALSE(delivered);
    // WM_CLOSE does not pass either, and the window survives it.
    Win32DeliverFromOutside(hwnd, WM_CLOSE, 0, 0, false, &delivered);
    EXPECT_FALSE(delivered);
    EXPECT_TRUE(IsWindow(hwnd));
    Win32DeliverFromOutside(hwnd, 0xFFFE, 0, 0, true, &delivered);  // unknown bus id
    EXPECT_FALSE(delivered);

    // WM_COPYDATA passes with the bus's local copy of the bytes.
    char bytes[40] = {};
    COPYDATASTRUCT copy{10, sizeof bytes, bytes};
    EXPECT_EQ(Win32DeliverFromOutside(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy), true,
                                      &delivered),
              10040);
    EXPECT_TRUE(delivered);
}

TEST_F(Remote, NamedMutexComesFromTheBus) {
    Win32SetBus(&bus);
    SetLastError(ERROR_SUCCESS);
    // The fake reports an existing name with no mutex, so the call fails and sets a last error.
    EXPECT_EQ(CreateMutexW(nullptr, TRUE, L"Dodaruvuri"), nullptr);  // the fake refuses
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
}

}  // namespace
