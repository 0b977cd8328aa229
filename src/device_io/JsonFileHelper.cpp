/*
 * Reads and writes whole JSON documents through POSIX calls behind wide, Win32-style paths, and
 * converts text encodings and JSON members into fixed device record bytes. readjsonFile opens the
 * file, checks it and reads it within a size bound. LoadJsonFile drops a byte-order mark and
 * parses the text. WriteJsonFile formats with FormatJsonDocument and replaces the target by
 * writing a temporary file and renaming it. FindMember and the jsonread readers never throw on a
 * missing or mistyped member, and ReadMacroEvent and ReadLedEffectList are built on them.
 * WriteJsonFile's atomic counter is the only mutable state shared between calls.
 */
#include "device_io/JsonFileHelper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <optional>
#include <string_view>

#include "platform/win32/files.h"
#include "platform/win32/localtime.h"
#include "platform/win32/text.h"
#include "platform/win32/trace.h"

namespace {

// A caller's wide path as a local file name ('\' separators, case-insensitive names in the
// program folder). Null for an empty path or one that is not valid text.
std::optional<std::string> NativePath(const wchar_t* path) {
    std::string utf8;
    // The UTF-8 copy serves only as a validity test; the name actually used comes from
    // Win32ResolvePath on the original wide path.
    if (path == nullptr || *path == L'\0' || !textconv::EncodeUtf8(path, utf8)) {
        return std::nullopt;
    }
    std::string native = Win32ResolvePath(path);
    if (native.empty()) {
        return std::nullopt;
    }
    return native;
}

void TraceReadResult(int code) {
    CDuiString line;
    line.Format(L"readjsonFile \u9519\u8BEF\u5417\uFF1A\uFF1A%d\n", code);
    DebugOutput(line);
}

// Reads a whole regular file of at most maxBytes; false on any failure.
bool ReadWholeFile(int fd, std::size_t maxBytes, std::string& out) {
    // fstat on the open descriptor checks the same file that is then read. A directory or FIFO
    // fails S_ISREG, and a file one byte over maxBytes is refused before any buffer is allocated.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<unsigned long long>(st.st_size) > maxBytes) {
        return false;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    std::string buf(size, '\0');
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buf.data() + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A read of 0 before size bytes means the file got shorter after fstat, so the partial
        // buffer is discarded.
        if (n <= 0) {
            return false; // error, or the file shrank while being read
        }
        done += static_cast<std::size_t>(n);
    }
    // The file is taken as a zero-terminated text.
    const std::size_t nul = buf.find('\0');
    // Example: the bytes "{}", zero, "x" leave "{}".
    if (nul != std::string::npos) {
        buf.resize(nul);
    }
    out.swap(buf);
    return true;
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // Partial writes are resumed from done, and EINTR retries the same write.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// atoi on a narrow text, saturating instead of overflowing.
long long LeadingDecimal(const std::string& text) {
    // Each byte becomes one wide character. A byte at or above 0x80 (negative when char is signed)
    // compares above 0x7F as unsigned and is replaced.
    std::wstring wide(text.begin(), text.end());
    for (wchar_t& c : wide) {
        // Only ASCII matters to the parse; keep other bytes from looking like digits.
        if (static_cast<unsigned>(c) > 0x7F) {
            c = L'?';
        }
    }
    // _wtoi stops at the first non-digit, so "120ms" gives 120 and "abc" gives 0.
    return _wtoi(wide.c_str());
}

const Json::Value* FindMember(const Json::Value& object, const char* key) {
    if (!object.isObject() || key == nullptr) {
        return nullptr;
    }
    // find returns null for an absent key and, unlike operator[], never inserts a member.
    return object.find(key, key + std::strlen(key));
}

} // namespace

// ---- JsonFileHelper ----

std::string JsonFileHelper::MakeTimestampName() const {
    SYSTEMTIME st{};
    GetLocalTime(&st);
    char buf[64];
    // Every field except the year has a fixed width, so names with years of equal width sort by
    // time as plain text.
    std::snprintf(buf, sizeof buf, "%d_%02d_%02d_%02d_%02d_%02d_%03d", st.wYear, st.wMonth, st.wDay,
                  st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
    return buf;
}

std::string JsonFileHelper::readjsonFile(const wchar_t* path) const {
    const std::optional<std::string> native = NativePath(path);
    int fd = -1;
    int code = 0;
    if (!native) {
        // A null or empty path is reported as ENOENT. A path that is not valid text or does not
        // resolve is reported as EINVAL. The code only reaches the trace.
        code = path == nullptr || *path == L'\0' ? ENOENT : EINVAL;
    } else {
        // Non-blocking, so that a FIFO in a document's place cannot hang the caller; only
        // regular files are read.
        fd = ::open(native->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // errno is replaced by EIO if it is 0, so a failed open never traces as success.
        code = fd < 0 ? (errno != 0 ? errno : EIO) : 0;
    }
    TraceReadResult(code);
    if (fd < 0) {
        return {};
    }
    std::string text;
    // A failed read gives the same empty result as an empty file.
    if (!ReadWholeFile(fd, kMaxJsonFileBytes, text)) {
        text.clear();
    }
    ::close(fd);
    return text;
}

Json::Value JsonFileHelper::LoadJsonFile(const wchar_t* path) const {
    const std::string text = readjsonFile(path);
    // An empty text stands for a missing, unreadable, oversized or empty file, or one whose first
    // byte is zero.
    if (text.empty()) {
        DebugOutput(path);
        return Json::Value();
    }
    // Editors on other systems save with a UTF-8 byte-order mark; the content after it counts.
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    const std::string_view body =
        std::string_view(text).substr(text.compare(0, kBom.size(), kBom) == 0 ? kBom.size() : 0);
    Json::Value root;
    try {
        Json::Reader reader;
        // A failed parse returns a fresh null value instead of the partly filled root.
        if (!reader.parse(body.data(), body.data() + body.size(), root, true)) {
            return Json::Value();
        }
    } catch (const std::exception&) {
        // The reader throws on nesting deeper than its stack limit.
        return Json::Value();
    }
    return root;
}

bool ParseJsonText(std::string_view text, Json::Value& out) {
    Json::CharReaderBuilder builder;
    // Comments in the text are dropped. On failure, out may still hold part of the document.
    builder["collectComments"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    try {
        return reader->parse(text.data(), text.data() + text.size(), &out, &errors);
    } catch (const std::exception&) {
        return false;
    }
}

std::string FormatJsonDocument(const Json::Value& value) {
    Json::StyledWriter writer;
    // Each LF becomes CR LF, so "a\nb\n" becomes "a\r\nb\r\n".
    const std::string styled = writer.write(value) + "\n";
    std::string out;
    // An eighth is only a size estimate for the added CRs; the string grows if there are more line
    // ends.
    out.reserve(styled.size() + styled.size() / 8);
    for (const char c : styled) {
        if (c == '\n') {
            out += "\r\n";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

int JsonFileHelper::WriteJsonFile(const wchar_t* path, const Json::Value& value) const {
    const std::optional<std::string> native = NativePath(path);
    if (!native) {
        // Nothing is created for an invalid path.
        return EINVAL;
    }
    std::string bytes;
    try {
        bytes = FormatJsonDocument(value);
    } catch (const std::exception&) {
        // Any standard exception while formatting is reported as ENOMEM, before any file is
        // touched.
        return ENOMEM;
    }

    // A unique temporary name beside the target, so the rename stays on one file system.
    static std::atomic<unsigned> counter{0};
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // Example: target "a.json", pid 42 and counter 7 give "a.json.tmp-42-7". O_EXCL turns a
        // leftover file of that name into EEXIST, and the next counter value is tried. Any other
        // error returns at once. After 100 collisions the result is EEXIST.
        tmp = *native + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            return errno;
        }
    }
    if (fd < 0) {
        return EEXIST;
    }
    // Keep the permissions of the document being replaced.
    struct stat st {};
    // When there is no regular file at the target, the temporary keeps 0666 minus the umask. An
    // fchmod failure is ignored.
    if (::stat(native->c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        (void)::fchmod(fd, st.st_mode & 07777);
    }
    int err = 0;
    // The data is synced before the rename, so the target name never points at unwritten content.
    if (!WriteAll(fd, bytes) || ::fdatasync(fd) != 0) {
        err = errno != 0 ? errno : EIO;
    }
    // A close error is reported only when nothing failed before it.
    if (::close(fd) != 0 && err == 0) {
        err = errno != 0 ? errno : EIO;
    }
    // The rename is attempted only after a clean write and close.
    if (err == 0 && ::rename(tmp.c_str(), native->c_str()) != 0) {
        err = errno != 0 ? errno : EIO;
    }
    // On any failure the temporary file is removed and the target is left as it was.
    if (err != 0) {
        ::unlink(tmp.c_str());
    }
    return err;
}

CDuiString JsonFileHelper::GetFileBaseName(const wchar_t* path) const {
    if (path == nullptr) {
        return CDuiString();
    }
    std::wstring_view s(path);
    // Example: "C:\dir\name.tar.gz" becomes "name.tar", and ".profile" becomes an empty name.
    if (s.size() >= 2 && s[1] == L':') {
        s.remove_prefix(2);
    }
    const std::size_t sep = s.find_last_of(L"\\/");
    if (sep != std::wstring_view::npos) {
        s.remove_prefix(sep + 1);
    }
    const std::size_t dot = s.rfind(L'.');
    if (dot != std::wstring_view::npos) {
        s = s.substr(0, dot);
    }
    return CDuiString(s);
}

// ---- text ----

std::wstring Utf8ToWide(const char* utf8) {
    std::wstring out;
    if (utf8 != nullptr) {
        textconv::DecodeUtf8(utf8, out);
    }
    return out;
}

// c_str ends the text at the string's first zero byte.
CDuiString Utf8ToDuiString(const std::string& utf8) { return CDuiString(Utf8ToWide(utf8.c_str())); }

std::string WideToUtf8(const wchar_t* wide) {
    std::string out;
    if (wide != nullptr) {
        textconv::EncodeUtf8(wide, out);
    }
    return out;
}

namespace {

std::unique_ptr<char[]> CopyInCodePage(UINT codePage, const wchar_t* wide) {
    if (wide == nullptr) {
        return nullptr;
    }
    // With a null buffer, the call returns the size needed, including the terminator, because the
    // input length is -1.
    const int n = WideCharToMultiByte(codePage, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) {
        return nullptr;
    }
    // make_unique value-initialises the array, which leaves two spare zero bytes after the
    // converted text.
    auto out = std::make_unique<char[]>(static_cast<std::size_t>(n) + 2); // zero-filled
    // Anything other than exactly n converted bytes gives null.
    if (WideCharToMultiByte(codePage, 0, wide, -1, out.get(), n, nullptr, nullptr) != n) {
        return nullptr;
    }
    return out;
}

} // namespace

std::unique_ptr<char[]> WideToAnsi(const wchar_t* wide) { return CopyInCodePage(CP_ACP, wide); }

std::unique_ptr<char[]> WideToOem(const wchar_t* wide) { return CopyInCodePage(CP_OEMCP, wide); }

char* RemoveChar(char* text, char ch) {
    if (text == nullptr) {
        return nullptr;
    }
    char* out = text;
    // out trails in, which compacts the text in place. Example: "a,b,c" with ',' becomes "abc",
    // and the pointer returned is at index 3.
    for (const char* in = text; *in != '\0'; ++in) {
        if (*in != ch) {
            *out++ = *in;
        }
    }
    *out = '\0';
    return out;
}

bool IsBlankText(const CDuiString& text) {
    // An empty text is blank.
    for (int i = 0; i < text.GetLength(); ++i) {
        if (!textconv::IsSpace(text.GetAt(i))) {
            return false;
        }
    }
    return true;
}

CDuiString FormatHex32(DWORD value) {
    static const wchar_t kDigits[] = L"0123456789ABCDEF";
    wchar_t buf[9];
    // Digits are filled from the right, so 0x1A gives "0000001A".
    for (int i = 7; i >= 0; --i) {
        buf[i] = kDigits[value & 0xF];
        value >>= 4;
    }
    buf[8] = L'\0';
    return CDuiString(buf);
}

bool ParseIndexSuffix(const wchar_t* name, CDuiString& prefix, int& number) {
    if (name == nullptr) {
        return false;
    }
    // Example: "a_b_3" gives prefix "a_b_" and number 3.
    const wchar_t* last = std::wcsrchr(name, L'_');
    if (last == nullptr) {
        return false;
    }
    // The + 1 keeps the underscore in the prefix.
    prefix = CDuiString(name, static_cast<int>(last - name) + 1);
    number = _wtoi(last + 1);
    return true;
}

// ---- JSON to device records ----

bool ReadMacroEvent(const Json::Value& event, BYTE* record) {
    if (record == nullptr) {
        return false;
    }
    long long delay = 0;
    // Both string and numeric delays go through the same leading-decimal parse. A double 12.5 is
    // formatted as "12.500000" and gives 12. A missing or other-typed Delay stays 0.
    if (const Json::Value* d = FindMember(event, "Delay")) {
        if (d->isString()) {
            delay = LeadingDecimal(d->asString());
        } else if (d->isInt64()) {
            delay = LeadingDecimal(std::to_string(d->asInt64()));
        } else if (d->isUInt64()) {
            delay = LeadingDecimal(std::to_string(d->asUInt64()));
        } else if (d->isDouble() && std::isfinite(d->asDouble())) {
            delay = LeadingDecimal(std::to_string(d->asDouble()));
        }
    }
    BYTE type = static_cast<BYTE>(jsonread::Int(event, "Type"));
    if (jsonread::String(event, "Action") == "down") {
        // Any Action other than "down", including a missing one, leaves the type as read.
        type = static_cast<BYTE>(type | 0x80);
    }
    // The low 16 bits are stored low byte first: 300 (0x012C) gives 0x2C, 0x01, and -1 gives 0xFF,
    // 0xFF.
    record[0] = static_cast<BYTE>(delay & 0xFF);
    record[1] = static_cast<BYTE>((delay >> 8) & 0xFF);
    record[2] = type;
    record[3] = static_cast<BYTE>(jsonread::Int(event, "Button"));
    return true;
}

bool ReadLedEffectList(const Json::Value& steps, std::vector<LightInfoRecord>& records, int count) {
    const std::size_t n =
        count <= 0 ? 0 : std::min(records.size(), static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < n; ++i) {
        static const Json::Value kNull;
        const Json::Value& step =
            (steps.isArray() && i < steps.size()) ? steps[static_cast<Json::ArrayIndex>(i)] : kNull;
        LightInfoRecord& r = records[i];
        if (step.isNull()) {
            r.SelectItem = r.Light = r.Speed = r.Fx = r.MultiColor = 0;
            r.Red = r.Green = r.Blue = 0;
            r.Present = 0;
            continue;
        }
        // The casts keep the low 8 bits, so 300 becomes 44.
        r.SelectItem = static_cast<BYTE>(jsonread::Int(step, "LEDREGMode"));
        r.Light = static_cast<BYTE>(jsonread::Int(step, "LEDBrightness"));
        r.Speed = static_cast<BYTE>(jsonread::Int(step, "LEDSpeed"));
        r.Fx = jsonread::Bool(step, "LEDDirection") ? 1 : 0;
        r.MultiColor = jsonread::Bool(step, "LEDMultiColor") ? 1 : 0;
        r.Red = static_cast<BYTE>(jsonread::Int(step, "red"));
        r.Green = static_cast<BYTE>(jsonread::Int(step, "green"));
        r.Blue = static_cast<BYTE>(jsonread::Int(step, "blue"));
        r.Present = 1;
    }
    return true;
}

// ---- numbers and trace ----

BYTE StepWrap(bool up, BYTE limit, BYTE value, BYTE step) {
    if (up) {
        // Example: with limit 10, value 8 and step 3, 11 is not below 10, so the result is 0.
        const auto next = static_cast<BYTE>(value + step);
        return next < limit ? next : 0;
    }
    // Example: with limit 10, value 1 and step 3, the subtraction wraps to 254, so the result is
    // 10 - 3 = 7.
    const auto next = static_cast<BYTE>(value - step);
    return next < limit ? next : static_cast<BYTE>(limit - step);
}

void ZeroFill(void* buffer, std::size_t count) {
    if (buffer != nullptr && count > 0) {
        std::memset(buffer, 0, count);
    }
}

void DebugOutput(const wchar_t* text) { OutputDebugStringW(text); }

// ---- non-throwing member readers ----

namespace jsonread {

bool IsMember(const Json::Value& object, const char* key) { return FindMember(object, key) != nullptr; }

long long AsInt(const Json::Value& value, long long fallback) {
    // true reads as 1 and false as 0.
    if (value.isBool()) {
        return value.asBool() ? 1 : 0;
    }
    if (value.isInt64()) {
        return value.asInt64();
    }
    if (value.isUInt64()) {
        return static_cast<long long>(value.asUInt64());
    }
    if (value.isDouble()) {
        const double d = value.asDouble();
        // Only values that fit convert; the cast of anything else is undefined.
        if (std::isfinite(d) && d > -9.2e18 && d < 9.2e18) {
            return static_cast<long long>(d);
        }
    }
    return fallback;
}

bool AsBool(const Json::Value& value, bool fallback) {
    if (value.isBool()) {
        return value.asBool();
    }
    if (value.isNumeric()) {
        // Any non-zero number is true. A string such as "true" gives the fallback.
        return value.asDouble() != 0.0;
    }
    return fallback;
}

long long Int(const Json::Value& object, const char* key, long long fallback) {
    const Json::Value* v = FindMember(object, key);
    // A missing member and a mistyped one both give the fallback, the latter through AsInt.
    return v == nullptr ? fallback : AsInt(*v, fallback);
}

bool Bool(const Json::Value& object, const char* key, bool fallback) {
    const Json::Value* v = FindMember(object, key);
    return v == nullptr ? fallback : AsBool(*v, fallback);
}

std::string String(const Json::Value& object, const char* key, const std::string& fallback) {
    const Json::Value* v = FindMember(object, key);
    // Only a real string is returned; a number is not converted to text.
    return (v != nullptr && v->isString()) ? v->asString() : fallback;
}

} // namespace jsonread
