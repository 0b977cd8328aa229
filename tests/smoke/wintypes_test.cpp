#include "platform/win32/wintypes.h"

#include <gtest/gtest.h>

// The device protocols and stored records rely on the Windows widths of these types.
TEST(WinTypes, KeepWindowsWidths) {
    static_assert(sizeof(DWORD) == 4 && sizeof(LONG) == 4 && sizeof(WORD) == 2 && sizeof(BYTE) == 1);
    EXPECT_EQ(MAKELONG(0x1234, 0xABCD), static_cast<LONG>(0xABCD1234u));
    EXPECT_EQ(LOWORD(0xABCD1234u), 0x1234);
    EXPECT_EQ(HIWORD(0xABCD1234u), 0xABCD);
}
