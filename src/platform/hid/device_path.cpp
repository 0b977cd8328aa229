/*
 * Builds and parses HID device interface paths and pulls numbers out of them the way outside
 * callers search them. format_device_path writes each part in fixed-width lowercase hex, and
 * parse_device_path accepts only that exact layout and order, so the instance read back can be
 * used to reopen the node. hex_after_marker is separate and lenient: it finds a marker anywhere in
 * any path, ignoring case.
 */
#include "platform/hid/device_path.h"

#include <cwctype>

namespace hid {
namespace {

constexpr wchar_t kPrefix[] = L"\\\\?\\hid#";
constexpr wchar_t kClassSuffix[] = L"#{4d1e55b2-f16f-11cf-88cb-001111000030}";

// Writes exactly `digits` digits, most significant first and zero-padded; bits above the width are
// dropped. Example: 0x1234 with 4 digits gives "1234", and 5 with 2 digits gives "05".
void append_hex(std::wstring& out, std::uint32_t value, int digits) {
    static constexpr wchar_t kDigits[] = L"0123456789abcdef";
    for (int i = digits - 1; i >= 0; --i) out += kDigits[(value >> (4 * i)) & 0xF];
}

// Either case is accepted here, though format_device_path only writes lowercase.
int hex_digit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// Reads exactly `digits` hex digits at `pos`.
std::optional<std::uint32_t> read_hex(const std::wstring& s, std::size_t pos, int digits) {
    if (pos + digits > s.size()) return std::nullopt;
    std::uint32_t v = 0;
    for (int i = 0; i < digits; ++i) {
        const int d = hex_digit(s[pos + i]);
        if (d < 0) return std::nullopt;
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    return v;
}

bool starts_with_at(const std::wstring& s, std::size_t pos, const wchar_t* text) {
    const std::wstring t(text);
    return s.compare(pos, t.size(), t) == 0;
}

}  // namespace

std::wstring format_device_path(const PathParts& p) {
    std::wstring out = kPrefix;
    out += L"vid_";
    append_hex(out, p.vendor_id, 4);
    out += L"&pid_";
    append_hex(out, p.product_id, 4);
    if (p.interface_number) {
        out += L"&mi_";
        append_hex(out, *p.interface_number, 2);
    }
    if (p.collection) {
        out += L"&col";
        append_hex(out, *p.collection, 2);
    }
    out += L'#';
    // Each byte of the instance becomes one wide character of the same value; there is no UTF-8
    // decoding.
    for (char c : p.instance) out += static_cast<wchar_t>(static_cast<unsigned char>(c));
    out += kClassSuffix;
    return out;
}

std::optional<PathParts> parse_device_path(const std::wstring& path) {
    PathParts p;
    std::size_t pos = 0;
    // The parts must come in the fixed order vid, pid, mi, col, so a path with &col before &mi
    // fails at the '#' check below.
    if (!starts_with_at(path, pos, kPrefix)) return std::nullopt;
    pos += std::wstring(kPrefix).size();
    if (!starts_with_at(path, pos, L"vid_")) return std::nullopt;
    auto vid = read_hex(path, pos + 4, 4);
    // pos moves past "vid_" and its four digits at once; whether the digits were valid is checked
    // on the next line.
    pos += 8;
    if (!vid || !starts_with_at(path, pos, L"&pid_")) return std::nullopt;
    auto pid = read_hex(path, pos + 5, 4);
    pos += 9;
    if (!pid) return std::nullopt;
    p.vendor_id = static_cast<std::uint16_t>(*vid);
    p.product_id = static_cast<std::uint16_t>(*pid);
    if (starts_with_at(path, pos, L"&mi_")) {
        auto mi = read_hex(path, pos + 4, 2);
        if (!mi) return std::nullopt;
        p.interface_number = static_cast<std::uint8_t>(*mi);
        pos += 6;
    }
    if (starts_with_at(path, pos, L"&col")) {
        auto col = read_hex(path, pos + 4, 2);
        // Collection numbers are 1-based, so &col00 is rejected.
        if (!col || *col == 0) return std::nullopt;
        p.collection = static_cast<std::uint8_t>(*col);
        pos += 6;
    }
    if (pos >= path.size() || path[pos] != L'#') return std::nullopt;
    ++pos;
    const std::wstring suffix = kClassSuffix;
    // The class suffix must sit at the very end and match case-sensitively; end <= pos then
    // rejects an empty instance.
    if (path.size() < pos + suffix.size() ||
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::nullopt;
    const std::size_t end = path.size() - suffix.size();
    if (end <= pos) return std::nullopt;
    for (std::size_t i = pos; i < end; ++i) {
        const wchar_t c = path[i];
        // Instance characters must be printable ASCII other than '#', '&', '\\' and '/', so the
        // instance stays a single path component.
        if (c > 0x7E || c < 0x21 || c == L'#' || c == L'&' || c == L'\\' || c == L'/')
            return std::nullopt;
        p.instance += static_cast<char>(c);
    }
    return p;
}

// The first match wins. Digits are read until a non-hex character, and reading stops once another
// digit would overflow 32 bits. Example: marker "pid_" in "...VID_12AB&PID_00ff#..." gives 0xff; a
// marker with no digits after it gives 0, as does no match.
std::uint32_t hex_after_marker(const std::wstring& path, const std::wstring& marker) {
    if (marker.empty() || path.size() < marker.size()) return 0;
    for (std::size_t i = 0; i + marker.size() <= path.size(); ++i) {
        bool match = true;
        for (std::size_t j = 0; j < marker.size() && match; ++j)
            match = std::towlower(path[i + j]) == std::towlower(marker[j]);
        if (!match) continue;
        std::uint32_t v = 0;
        for (std::size_t k = i + marker.size(); k < path.size(); ++k) {
            const int d = hex_digit(path[k]);
            if (d < 0 || v > 0x0FFFFFFF) break;
            v = v * 16 + static_cast<std::uint32_t>(d);
        }
        return v;
    }
    return 0;
}

}  // namespace hid
