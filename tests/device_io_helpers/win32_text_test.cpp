/*
 * Pins down the Win32 text, trace and local-time functions this code calls, as they behave on this
 * platform. The conversion tests cover UTF-8 decoding and encoding, the rejection of malformed
 * input and non-code-points, the buffer-size rules, and the lossy variants that substitute U+FFFD.
 * The trace tests install trace::Capture sinks to collect what OutputDebugString receives, with
 * nested sinks and concurrent writers, and the local-time test swaps the clock source and restores
 * it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/win32/localtime.h"
#include "platform/win32/text.h"
#include "platform/win32/trace.h"

namespace {

// Uses the usual two calls: a size query with no buffer, then the real conversion into exactly
// that many wide characters; a failed query returns a marker, so the mismatch shows in the
// expectation.
std::wstring ToWide(const std::string& bytes, int len) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), len, nullptr, 0);
    if (n == 0) {
        return L"<fail>";
    }
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, bytes.data(), len, out.data(), n), n);
    return out;
}

} // namespace

TEST(Win32Text, MultiByteToWideCharDecodesValidUtf8) {
    struct Case {
        std::string in;
        std::wstring out;
    };
    const Case cases[] = {
        {"abc", L"abc"},
        {"\xE9\x94\x99\xE8\xAF\xAF", L"\u9519\u8BEF"},
        {"\xC3\xA9", L"\u00E9"},
        {"\xF0\x9F\x98\x80", L"\U0001F600"},
        {"\xF4\x8F\xBF\xBF", L"\U0010FFFF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToWide(c.in, static_cast<int>(c.in.size())), c.out) << c.in;
        // With -1 the terminator is converted and counted too.
        EXPECT_EQ(ToWide(c.in, -1), c.out + L'\0') << c.in;
    }
}

TEST(Win32Text, MultiByteToWideCharFailsOnMalformedInput) {
    const std::string bad[] = {
        "\x80",             // lone continuation byte
        "a\xC3",            // truncated sequence
        "\xC0\x80",         // overlong NUL
        "\xE0\x80\xAF",     // overlong '/'
        "\xED\xA0\x80",     // surrogate half
        "\xF4\x90\x80\x80", // above U+10FFFF
        "\xFF",
        "\xE9\x94",         // Chinese character cut short
    };
    for (const std::string& b : bad) {
        EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, b.data(), static_cast<int>(b.size()), nullptr, 0), 0)
            << testing::PrintToString(b);
    }
}

TEST(Win32Text, ConversionBufferRules) {
    wchar_t small[2];
    // A buffer too small for the result, a zero length and a null source all fail with 0; code
    // page 1252 is refused outright, while the ANSI and OEM code pages decode the two UTF-8 bytes
    // to one character plus the terminator.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, small, 2), 0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 0, small, 2), 0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, nullptr, -1, small, 2), 0);
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, nullptr, 0), 0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\xC3\xA9", -1, nullptr, 0), 2);
    EXPECT_EQ(MultiByteToWideChar(CP_OEMCP, 0, "\xC3\xA9", -1, nullptr, 0), 2);

    char out[8] = {};
    // One three-byte character plus the terminator needs 4 bytes, so a 3-byte buffer fails.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"\u9519", -1, nullptr, 0, nullptr, nullptr), 4);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"\u9519", -1, out, 3, nullptr, nullptr), 0);
    BOOL used = TRUE;
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"\u9519", -1, out, 8, nullptr, &used), 4);
    EXPECT_STREQ(out, "\xE9\x94\x99");
    // For CP_ACP the call converts as UTF-8 and reports through the flag that no default character
    // was used.
    EXPECT_EQ(used, FALSE);
    // A default character is rejected for CP_UTF8, so the call returns 0.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"x", -1, out, 8, "?", nullptr), 0);
}

TEST(Win32Text, WideCharToMultiByteRejectsNonCodePoints) {
    const wchar_t surrogate[] = {L'a', static_cast<wchar_t>(0xD800), 0};
    // 0x110000 is one past the highest code point.
    const wchar_t tooBig[] = {static_cast<wchar_t>(0x110000), 0};
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, surrogate, -1, nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, tooBig, -1, nullptr, 0, nullptr, nullptr), 0);
}

// Names and titles from files and peers keep every good character; only the bad ones become
// U+FFFD, one per malformed sequence or invalid value.
TEST(Win32Text, LossyConversionsReplaceOnlyTheBadParts) {
    struct Case {
        std::string utf8;
        std::wstring wide;
    };
    const Case cases[] = {
        {"plain", L"plain"},
        {"a\xE4\xB8\xAD" "b", L"a\x4E2D" L"b"},         // valid three-byte sequence kept
        {"a\xFF" "b", L"a\xFFFD" L"b"},                  // stray byte
        {"a\xE4\xB8", L"a\xFFFD\xFFFD"},               // truncated at the end
        {"\xC0\xAF", L"\xFFFD\xFFFD"},                 // overlong slash
        {"\xED\xA0\x80" "x", L"\xFFFD\xFFFD\xFFFD" L"x"}, // encoded surrogate
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textconv::FromUtf8Lossy(c.utf8), c.wide) << c.utf8;
    }
    const std::wstring bad = std::wstring(L"x") + static_cast<wchar_t>(0xD800) + L"y" +
                             static_cast<wchar_t>(0x110000);
    EXPECT_EQ(textconv::ToUtf8Lossy(bad), "x\xEF\xBF\xBDy\xEF\xBF\xBD");
    EXPECT_EQ(textconv::ToUtf8Lossy(L"\x4E2D"), "\xE4\xB8\xAD");
}

TEST(Win32Text, StrStrIWFindsIgnoringCase) {
    const wchar_t* path = L"\\\\?\\hid#VID_36A7&PID_A888&MI_01#x";
    // Offsets count wide characters: the four-character prefix and hid# take eight, and &MI_
    // starts at 25; an empty needle matches at the start.
    EXPECT_EQ(StrStrIW(path, L"vid_"), path + 8);
    EXPECT_EQ(StrStrIW(path, L"&mi_"), path + 25);
    EXPECT_EQ(StrStrIW(path, L"&col"), nullptr);
    EXPECT_EQ(StrStrIW(path, L""), path);
    EXPECT_EQ(StrStrIW(L"", L"a"), nullptr);
    EXPECT_EQ(StrStrIW(nullptr, L"a"), nullptr);
    EXPECT_EQ(StrStrIW(L"ab", L"abc"), nullptr);
}

TEST(Win32Text, WtoiReadsLeadingDecimal) {
    struct Case {
        const wchar_t* in;
        int out;
    };
    // Leading spaces and a sign are accepted, reading stops at the first non-digit, a null pointer
    // gives 0, and out-of-range values saturate at INT_MAX or INT_MIN.
    const Case cases[] = {
        {L"3", 3},          {L"  -42x", -42},     {L"+7", 7},      {L"abc", 0},  {L"", 0},
        {nullptr, 0},       {L"12 34", 12},       {L"99999999999", INT_MAX},
        {L"-99999999999", INT_MIN},               {L"-2147483648", INT_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(_wtoi(c.in), c.out) << (c.in ? c.in : L"(null)");
    }
}

TEST(Win32Text, LengthAndCaseInsensitiveCompare) {
    // Lengths count wide characters, and a null string counts as empty both for lstrlenW and for
    // _wcsicmp.
    EXPECT_EQ(lstrlenW(nullptr), 0);
    EXPECT_EQ(lstrlenW(L"\u9519x"), 2);
    EXPECT_EQ(lstrcmpiW(L"CJunovaUSBDevice", L"cjunovausbdevice"), 0);
    EXPECT_LT(lstrcmpiW(L"a", L"B"), 0);
    EXPECT_GT(_wcsicmp(L"ab", L"A"), 0);
    EXPECT_EQ(_wcsicmp(nullptr, L""), 0);
}

TEST(Win32Trace, CaptureGetsWideAndNarrowTextsUnchanged) {
    trace::Capture capture;
    OutputDebugStringW(L"readjsonFile \u9519\u8BEF\u5417\uFF1A\uFF1A2\n");
    OutputDebugStringA("plain");
    OutputDebugStringA("bad \xFF byte");
    // The null call adds no line, which is why four calls give three lines; the invalid narrow
    // byte arrives as U+FFFD.
    OutputDebugStringW(nullptr);
    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], L"readjsonFile \u9519\u8BEF\u5417\uFF1A\uFF1A2\n");
    EXPECT_EQ(lines[1], L"plain");
    EXPECT_EQ(lines[2], L"bad \uFFFD byte");
}

// Callers skip formatting while nobody listens, so the answer must follow nested sinks back out.
TEST(Win32Trace, ListeningFollowsTheInstalledSinks) {
    const char* env = std::getenv("CORVANE_TRACE");
    // The test expects Listening outside any Capture to be true exactly when CORVANE_TRACE is 1.
    const bool toStderr = env != nullptr && std::string(env) == "1";
    EXPECT_EQ(trace::Listening(), toStderr);
    {
        trace::Capture outer;
        {
            trace::Capture inner;
            EXPECT_TRUE(trace::Listening());
        }
        EXPECT_TRUE(trace::Listening());
        OutputDebugStringW(L"still heard");
        // Leaving the inner Capture reinstates the outer one, so the line lands there.
        EXPECT_EQ(outer.Lines().size(), 1u);
    }
    EXPECT_EQ(trace::Listening(), toStderr);
}

TEST(Win32Trace, LinesFromManyThreadsStayWhole) {
    trace::Capture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                OutputDebugStringW((L"thread " + std::to_wstring(t) + L" line").c_str());
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 800u);
    for (const auto& l : lines) {
        // Each line is thirteen characters, seven for "thread ", one digit and five for " line",
        // so a torn or merged line changes the size.
        EXPECT_EQ(l.size(), 13u);
    }
}

TEST(Win32LocalTime, InjectedSourceIsUsedAndRestored) {
    SYSTEMTIME fixed{};
    fixed.wYear = 2024;
    fixed.wMonth = 3;
    fixed.wDay = 1;
    fixed.wMilliseconds = 42;
    // Set returns the source it replaces, which the test passes back to restore the real clock.
    auto previous = localtime_source::Set([fixed] { return fixed; });
    SYSTEMTIME st{};
    GetLocalTime(&st);
    EXPECT_EQ(st.wYear, 2024);
    EXPECT_EQ(st.wMilliseconds, 42);
    localtime_source::Set(previous);
    GetLocalTime(&st);
    EXPECT_GE(st.wYear, 2024);
    EXPECT_GE(st.wMonth, 1);
    EXPECT_LE(st.wMonth, 12);
    EXPECT_LT(st.wMilliseconds, 1000);
    // A null pointer must return without crashing.
    GetLocalTime(nullptr);
}
