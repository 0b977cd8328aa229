// Text, JSON and file helpers shared by every subsystem: UTF-8 <-> wide conversions at the
// document boundary, whole-file JSON reading and writing, time-stamp ids, numbered control
// names, the JSON-to-device-record converters and the debug trace.
// None of them keeps state; all may run on any thread.
#pragma once

#include <array>

#include <json/json.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "device_io/LightInfoRecord.h"
#include "platform/dui/CDuiString.h"
#include "platform/win32/wintypes.h"

// Files larger than this are refused as unparsable instead of being read into memory.
inline constexpr std::size_t kMaxJsonFileBytes = std::size_t{16} << 20;

// The five file operations. The class has no data; instances are interchangeable.
class JsonFileHelper {
public:
    // The local time as "%d_%02d_%02d_%02d_%02d_%02d_%03d" (year, month, day, hour, minute,
    // second, millisecond): the id of new profiles and macros. Not unique: two calls within one
    // millisecond give the same text. A caller that makes a file name from it must not
    // overwrite an existing file of that name (check first, or create exclusively).
    std::string MakeTimestampName() const;

    // The file's bytes up to the first zero byte. Empty when the file is missing, unreadable,
    // not a regular file, empty, or larger than kMaxJsonFileBytes. Always traces
    // "readjsonFile 错误吗：：<code>\n" with the open's error code (0 when the open worked).
    std::string readjsonFile(const wchar_t* path) const;

    // The parsed document, or a null value when the file is missing, empty, too large or not
    // valid JSON (a partial parse is never returned). An empty read also traces the path.
    Json::Value LoadJsonFile(const wchar_t* path) const;

    // Writes the value as styled JSON (three-space indent) with CR LF line ends and one extra
    // line end, through a temporary file in the same folder renamed over the target, so the
    // target holds either the old or the whole new document. Returns 0 on success and an
    // errno value on failure (the target is then unchanged).
    int WriteJsonFile(const wchar_t* path, const Json::Value& value) const;

    // The file name without folder and extension; both '\' and '/' separate folders, and a
    // drive prefix such as "C:" is dropped. The extension starts at the last dot of the name.
    CDuiString GetFileBaseName(const wchar_t* path) const;
};

// Parses JSON text from outside (a file, a download) into out. False, with out unspecified, when
// the text is not valid JSON; never throws (the library's reader throws instead of failing on
// nesting past its depth limit).
bool ParseJsonText(std::string_view text, Json::Value& out);

// The styled text that WriteJsonFile puts in a file (CR LF line ends, trailing extra line end).
std::string FormatJsonDocument(const Json::Value& value);

// Text conversions. Malformed input gives an empty result.
std::wstring Utf8ToWide(const char* utf8);
// Converts up to the first zero byte of the string, as the zero-terminated form does.
CDuiString Utf8ToDuiString(const std::string& utf8);
std::string WideToUtf8(const wchar_t* wide);
// Copies in the ANSI / OEM code page (UTF-8 here), zero-terminated with two spare zero bytes
// after the text. Null for a null text or one that cannot be converted.
std::unique_ptr<char[]> WideToAnsi(const wchar_t* wide);
std::unique_ptr<char[]> WideToOem(const wchar_t* wide);

// Removes every occurrence of ch from text in place; returns the text's new end (the position
// of its terminator). Null gives null.
char* RemoveChar(char* text, char ch);

// True when text is empty after white space is trimmed from both ends.
bool IsBlankText(const CDuiString& text);

// Exactly eight upper-case hexadecimal digits, leading zeros kept.
CDuiString FormatHex32(DWORD value);

// Splits a numbered control name at its last underscore: prefix is the name up to and
// including it, number the decimal value after it (_wtoi: 0 without digits). Returns false,
// leaving both outputs untouched, for a name without an underscore (or null).
bool ParseIndexSuffix(const wchar_t* name, CDuiString& prefix, int& number);

// One macro event in the device's 4-byte form.
using DeviceMacroEvent = std::array<BYTE, 4>;

// Fills the 4-byte device macro event from a "MacroEvent" object: bytes 0-1 "Delay" (its
// leading decimal number, low 16 bits, low byte first), byte 2 "Type" with bit 7 set when
// "Action" is "down", byte 3 "Button". Members of the wrong type read as 0. Returns true.
bool ReadMacroEvent(const Json::Value& event, BYTE* record);

// Fills records[0..count) from the steps of a "LightList" array: a null (or absent) step clears
// bytes 0-7 and 10; a present one sets byte 10 and reads bytes 0-7 from "LEDREGMode",
// "LEDBrightness", "LEDSpeed", "LEDDirection" (flag), "LEDMultiColor" (flag), "red", "green",
// "blue"; missing or mistyped members read as 0. Bytes 8, 9 and 11-13 are kept. count is
// clamped to the list's size. Returns true.
bool ReadLedEffectList(const Json::Value& steps, std::vector<LightInfoRecord>& records, int count);

// The next value of a counter within [0, limit), in 8-bit arithmetic: up, value + step, or 0
// when that is not below limit; down, value - step, or limit - step when that is not below
// limit.
BYTE StepWrap(bool up, BYTE limit, BYTE value, BYTE step);

// Sets count bytes to zero; a null buffer is ignored.
void ZeroFill(void* buffer, std::size_t count);

// The program's trace: passes the text unchanged to OutputDebugStringW.
void DebugOutput(const wchar_t* text);

// Member readers that never throw: a missing member or one of another type reads as the
// fallback. Integers are converted from any JSON number (doubles truncated when in range).
namespace jsonread {
bool IsMember(const Json::Value& object, const char* key);
long long Int(const Json::Value& object, const char* key, long long fallback = 0);
bool Bool(const Json::Value& object, const char* key, bool fallback = false);
std::string String(const Json::Value& object, const char* key, const std::string& fallback = {});
// The value's own conversions, never throwing.
long long AsInt(const Json::Value& value, long long fallback = 0);
bool AsBool(const Json::Value& value, bool fallback = false);
} // namespace jsonread
