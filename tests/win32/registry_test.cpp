/*
 * Tests the registry functions of the Win32 platform code, which keep keys and values in the text
 * store config/Dodaruvuri/registry.ini under the scratch home folder. The tests open or create
 * keys under HKEY_CURRENT_USER, then set, query and delete values, and check the exact bytes
 * written to the store. Defaults from Win32SetDefaultRegistryValue answer queries without being
 * written. Bad handles and sizes get error codes.
 */
#include "platform/win32/win32.h"

#include "win32/temp_home.h"

#include <cstring>
#include <cwchar>
#include <string>

namespace {

using Registry = TempHome;

TEST_F(Registry, DwordRoundTripInTheConfigFolder) {
    HKEY key = nullptr;
    // Before any write the key is absent; after it is created, the first value lands in the store
    // under a section named by the full key path, as a dword line of 8 hex digits.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Dodaruvuri", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Dodaruvuri", 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    DWORD language = 3;
    ASSERT_EQ(RegSetValueExW(key, L"LANGUAGE", 0, REG_DWORD, reinterpret_cast<BYTE*>(&language), 4),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(Read(root + "/config/Dodaruvuri/registry.ini"),
              "[HKEY_CURRENT_USER\\SOFTWARE\\Dodaruvuri]\r\nLANGUAGE=dword:00000003\r\n");

    // Key and value names match without regard to case when read back.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"software\\dodaruvuri", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    DWORD value = 0, type = 0, size = sizeof value;
    ASSERT_EQ(RegQueryValueExW(key, L"language", nullptr, &type, reinterpret_cast<BYTE*>(&value),
                               &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(value, 3u);
    EXPECT_EQ(RegQueryValueExW(key, L"missing", nullptr, &type, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

// A value the program provides: answered and its key opened while the store holds none, never
// written; one the store holds takes its place.
TEST_F(Registry, ProvidedValueAnswersUntilTheStoreHoldsOne) {
    Win32SetDefaultRegistryValue(HKEY_CURRENT_USER, L"Software\\Provided\\App", L"DisplayVersion", L"2.3.4");
    auto query = [](HKEY key) {
        wchar_t text[16] = {};
        DWORD type = 0, size = sizeof text;
        const LSTATUS status =
            RegQueryValueExW(key, L"displayversion", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
        // The answer counts only with REG_SZ and a byte size of the text plus its terminator:
        // 2.3.4 has 5 characters, so 6 wchar_t.
        return status == ERROR_SUCCESS && type == REG_SZ && size == (std::wcslen(text) + 1) * sizeof(wchar_t)
                   ? std::wstring(text)
                   : std::wstring(L"error");
    };
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"software\\provided\\app", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(query(key), L"2.3.4");
    EXPECT_EQ(RegQueryValueExW(key, L"Other", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    // The key opened and answered while the store stayed empty, so the default was never written.
    EXPECT_EQ(Read(root + "/config/Dodaruvuri/registry.ini"), "");

    const wchar_t installed[] = L"1.0.9";
    ASSERT_EQ(RegSetValueExW(key, L"DisplayVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(installed),
                             sizeof installed),
              ERROR_SUCCESS);
    EXPECT_EQ(query(key), L"1.0.9");
    // Deleting the stored value lets the default answer again.
    ASSERT_EQ(RegDeleteValueW(key, L"DisplayVersion"), ERROR_SUCCESS);
    EXPECT_EQ(query(key), L"2.3.4");
    RegCloseKey(key);
}

TEST_F(Registry, StringsReportSizeAndMoreData) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER,
                              L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Dodaruvuri",
                              0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The blanks and the = show that the store keeps them; 9 characters plus the null make sizeof
    // version 10 wchar_t.
    const wchar_t version[] = L" 1.0.7=x ";
    ASSERT_EQ(RegSetValueExW(key, L"DisplayVersion", 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(version), sizeof version),
              ERROR_SUCCESS);
    DWORD size = 0, type = 0;
    ASSERT_EQ(RegQueryValueExW(key, L"DisplayVersion", nullptr, &type, nullptr, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(size, sizeof version);
    wchar_t small[3];
    DWORD smallSize = sizeof small;
    // A 3-character buffer is too small: the call returns ERROR_MORE_DATA and sets the size to the
    // full value's, so a caller can retry with enough room.
    EXPECT_EQ(RegQueryValueExW(key, L"DisplayVersion", nullptr, &type,
                               reinterpret_cast<BYTE*>(small), &smallSize),
              ERROR_MORE_DATA);
    EXPECT_EQ(smallSize, sizeof version);
    wchar_t text[32];
    DWORD textSize = sizeof text;
    ASSERT_EQ(RegQueryValueExW(key, L"DisplayVersion", nullptr, &type,
                               reinterpret_cast<BYTE*>(text), &textSize),
              ERROR_SUCCESS);
    EXPECT_STREQ(text, version);  // blanks and '=' survive the file format
    const BYTE blob[] = {0, 1, 0xfe};
    ASSERT_EQ(RegSetValueExW(key, L"Blob", 0, REG_BINARY, blob, 3), ERROR_SUCCESS);
    BYTE back[8];
    DWORD backSize = sizeof back;
    ASSERT_EQ(RegQueryValueExW(key, L"Blob", nullptr, &type, back, &backSize), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    ASSERT_EQ(backSize, 3u);
    EXPECT_EQ(std::memcmp(back, blob, 3), 0);
    // An empty value reads back as no bytes.
    ASSERT_EQ(RegSetValueExW(key, L"Empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
    backSize = sizeof back;
    ASSERT_EQ(RegQueryValueExW(key, L"Empty", nullptr, &type, back, &backSize), ERROR_SUCCESS);
    EXPECT_EQ(backSize, 0u);
    EXPECT_EQ(RegDeleteValueW(key, L"Blob"), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(key, L"Blob", nullptr, &type, back, &backSize), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    // A parent of an existing key exists too.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // RegDeleteTreeW on the parent removes the whole subtree, down to the Dodaruvuri key created
    // at the top.
    EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Microsoft"), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER,
                            L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Dodaruvuri",
                            0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, BadHandlesAndArguments) {
    // A number that no open or create returned is refused with ERROR_INVALID_HANDLE, by queries
    // and by RegCloseKey alike.
    HKEY bogus = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x1234));
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExW(bogus, L"x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"A", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    BYTE two[2] = {1, 2};
    // A REG_DWORD value needs 4 bytes, so 2 are refused.
    EXPECT_EQ(RegSetValueExW(key, L"d", 0, REG_DWORD, two, 2), ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
}

}  // namespace
