// "DevCfg.ini" by byte position and the hexadecimal pairs it is made of.
#include <gtest/gtest.h>

#include <string>

#include "updater/Upgrade.h"

namespace {

using flintrel::DevCfg;
using flintrel::HexPairToByte;
using flintrel::ParseDevCfg;

// The output byte is preset to 0x5A, so a failed parse must be seen to leave it unchanged. "\0"
// "1" is two literals so the NUL and the '1' stay separate characters instead of forming one octal
// escape. "/" and ":" sit just below and above the ASCII digits.
TEST(HexPairToByte, TakesDigitsOfEitherCaseHighNibbleFirst)
{
    struct Case {
        const char* text;
        bool ok;
        BYTE value;
    } cases[] = {
        {"00", true, 0x00}, {"7f", true, 0x7F}, {"A8", true, 0xA8}, {"fF", true, 0xFF},
        {"9a", true, 0x9A}, {"g0", false, 0}, {"0G", false, 0},   {" 1", false, 0},
        {"1 ", false, 0},   {"-1", false, 0}, {"\0" "1", false, 0}, {"/:", false, 0},
    };
    for (const Case& c : cases) {
        BYTE out = 0x5A;
        EXPECT_EQ(HexPairToByte(c.text, &out), c.ok) << c.text;
        EXPECT_EQ(out, c.ok ? c.value : 0x5A) << c.text;  // untouched on failure
    }
}

// Ids and text may be separated by commas or spaces. Zero ids or missing text give Unused but
// still fill the fields. Anything longer than 20 bytes, any non-hexadecimal digit, or too few
// digits gives Invalid.
TEST(DevCfg, ReadByPosition)
{
    struct Case {
        std::string file;
        DevCfg::Kind kind;
        std::uint16_t vid, pid;
        std::string text;
    } cases[] = {
        {"36A7,A887,mi_02", DevCfg::Kind::Specified, 0x36A7, 0xA887, "mi_02"},
        {"36a7 a887 mi_02", DevCfg::Kind::Specified, 0x36A7, 0xA887, "mi_02"},
        {"1234,ABCD,0123456789", DevCfg::Kind::Specified, 0x1234, 0xABCD, "0123456789"},
        // A closing line end is not part of the path text.
        {"36A7,A887,mi_02\r\n", DevCfg::Kind::Specified, 0x36A7, 0xA887, "mi_02"},
        {"36A7,A887,mi_02\n", DevCfg::Kind::Specified, 0x36A7, 0xA887, "mi_02"},
        // Zero ids or no text leave the defaults in place.
        {"36A7,0000,mi_02", DevCfg::Kind::Unused, 0x36A7, 0x0000, "mi_02"},
        {"0000,A887,mi_02", DevCfg::Kind::Unused, 0x0000, 0xA887, "mi_02"},
        {"36A7,A887", DevCfg::Kind::Unused, 0x36A7, 0xA887, ""},
        {"36A7,A887,\r\n", DevCfg::Kind::Unused, 0x36A7, 0xA887, ""},
        // Refused: too long, a digit that is not hexadecimal, digits missing.
        {"36A7,A887,mi_02_abcde", DevCfg::Kind::Invalid, 0, 0, ""},
        {"36G7,A887,mi_02", DevCfg::Kind::Invalid, 0, 0, ""},
        {"36A7,A88Z,mi_02", DevCfg::Kind::Invalid, 0, 0, ""},
        {"36A7,A8", DevCfg::Kind::Invalid, 0, 0, ""},
        {"", DevCfg::Kind::Invalid, 0, 0, ""},
    };
    for (const Case& c : cases) {
        const DevCfg got = ParseDevCfg(c.file);
        EXPECT_EQ(got.kind, c.kind) << c.file;
        // Invalid results are only checked for their kind, because the expected fields are empty
        // placeholders.
        if (c.kind == DevCfg::Kind::Invalid)
            continue;
        EXPECT_EQ(got.identity.vendorId, c.vid) << c.file;
        EXPECT_EQ(got.identity.productId, c.pid) << c.file;
        EXPECT_EQ(got.identity.pathText, c.text) << c.file;
    }
}

TEST(DevCfg, TwentyBytesIsTheLongestFileRead)
{
    // Four id digits, a separator, four more, a separator and ten characters of text make 20
    // bytes, which is accepted. One more byte is refused.
    EXPECT_EQ(ParseDevCfg("36A7,A887,0123456789").kind, DevCfg::Kind::Specified);
    EXPECT_EQ(ParseDevCfg("36A7,A887,0123456789X").kind, DevCfg::Kind::Invalid);
}

TEST(UpgradeState, ImageLengthIsRoundedUpToFourWithZeros)
{
    flintrel::UpgradeState state;
    // Five bytes round up to 8. Byte 4 keeps the 5 and the padding bytes after it are zero. The
    // copy is always the full buffer size.
    const std::uint8_t image[] = {1, 2, 3, 4, 5};
    ASSERT_TRUE(state.SetImage(image));
    std::size_t length = 0;
    auto copy = state.ImageCopy(&length);
    EXPECT_EQ(length, 8u);
    EXPECT_EQ(copy.size(), flintrel::kImageBufferSize);
    EXPECT_EQ(copy[4], 5);
    EXPECT_EQ(copy[5], 0);
    std::vector<std::uint8_t> tooLong(flintrel::kImageBufferSize + 1, 0xAB);
    // An image one byte larger than the buffer is refused.
    EXPECT_FALSE(state.SetImage(tooLong));
}

TEST(UpgradeState, TimerStepsStopAtTenAndNeverLowerTheProgress)
{
    flintrel::UpgradeState state;
    // Each step raises the progress by one, from 1 to 10.
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(state.StepProgressBelowTen(), i);
    // Once at 10, further steps hold at 10.
    EXPECT_EQ(state.StepProgressBelowTen(), 10);
    state.progress = 37;
    // Progress already above ten is returned unchanged, never lowered.
    EXPECT_EQ(state.StepProgressBelowTen(), 37);
}

}  // namespace
