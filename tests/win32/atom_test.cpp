/*
 * Checks registered window message ids: names match whatever their case, ids lie in 0xC000 to
 * 0xFFFF, different names get different ids, and null, empty or 256-character names give zero.
 */
#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RegisterWindowMessage, SameIdForSameNameInAnyCase) {
    UINT a = RegisterWindowMessageW(L"WM_HOOK_KEY_SINGLEKEY_MSG");
    UINT b = RegisterWindowMessageW(L"wm_hook_key_singlekey_msg");
    UINT c = RegisterWindowMessageW(L"WM_HOOK_KEY_KBMACRO_MSG");
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_GE(c, 0xC000u);
}

TEST(RegisterWindowMessage, InvalidNamesGiveZero) {
    EXPECT_EQ(RegisterWindowMessageW(nullptr), 0u);
    EXPECT_EQ(RegisterWindowMessageW(L""), 0u);
    EXPECT_EQ(RegisterWindowMessageW(std::wstring(256, L'x').c_str()), 0u);
    // 255 characters is the longest name accepted; one more character already gives zero.
    EXPECT_NE(RegisterWindowMessageW(std::wstring(255, L'x').c_str()), 0u);
}

}  // namespace
