/*
 * Holds an INI file as a vector of lines, each a section header, a key=value entry or other text
 * kept as read, and writes the file back from that vector. A section runs from its header to the
 * next header. FindSection picks the first header whose name matches, so Get, Keys and Set see
 * only the first block of a repeated section. Sections lists such a name once, and EraseSection
 * removes every block of it. Lines before the first header belong to no section.
 */
#include "platform/win32/ini_document.h"

#include "platform/win32/text.h"

namespace win32_detail {

namespace {

std::wstring Trim(const std::wstring& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && textconv::IsSpace(text[begin])) ++begin;
    while (end > begin && textconv::IsSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// The bytes are read as UTF-16LE only behind its FF FE mark; otherwise they are UTF-8 with one EF
// BB BF mark dropped, or Latin-1 as a fallback. An odd last byte of a UTF-16 file is dropped by
// the loop bound.
std::wstring Decode(const std::string& bytes) {
    std::wstring out;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            unsigned unit = static_cast<unsigned char>(bytes[i]) |
                            (static_cast<unsigned char>(bytes[i + 1]) << 8);
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
                unsigned low = static_cast<unsigned char>(bytes[i + 2]) |
                               (static_cast<unsigned char>(bytes[i + 3]) << 8);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    // Example: units D83D then DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                    out += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                    // Together with the loop's own step of 2, this skips both units of the pair.
                    i += 2;
                    continue;
                }
            }
            // An unpaired surrogate has no character to stand for; keep the rest of the file.
            if (unit >= 0xD800 && unit <= 0xDFFF) unit = 0xFFFD;
            out += static_cast<wchar_t>(unit);
        }
        return out;
    }
    std::string_view view(bytes);
    if (view.size() >= 3 && view.substr(0, 3) == "\xEF\xBB\xBF") view.remove_prefix(3);
    if (!textconv::DecodeUtf8(view, out)) {
        // Not UTF-8: take the bytes as Latin-1 rather than lose the file.
        out.clear();
        for (char c : view) out += static_cast<wchar_t>(static_cast<unsigned char>(c));
    }
    return out;
}

}  // namespace

bool IniNameEquals(const std::wstring& a, const std::wstring& b) {
    // Unequal lengths differ at once; otherwise the characters are compared one for one after
    // ToLower.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (textconv::ToLower(a[i]) != textconv::ToLower(b[i])) return false;
    return true;
}

void IniDocument::Parse(const std::string& bytes) {
    lines_.clear();
    std::wstring text = Decode(bytes);
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(L'\n', pos);
        if (end == std::wstring::npos) end = text.size();
        std::wstring raw = text.substr(pos, end - pos);
        // Only one trailing CR is dropped, so CR LF and LF files read alike. Text that ends in a
        // line break gives no empty last line, because the loop stops when pos reaches the end.
        if (!raw.empty() && raw.back() == L'\r') raw.pop_back();
        pos = end + 1;
        Line line;
        std::wstring trimmed = Trim(raw);
        std::size_t eq = trimmed.find(L'=');
        // A header wins over an entry, so "[a=b]" is the section a=b. Only the text between the
        // bracket and the first ']' is kept, and Serialize writes just "[name]".
        if (!trimmed.empty() && trimmed.front() == L'[' && trimmed.find(L']') != std::wstring::npos) {
            line.kind = Line::kSection;
            line.name = Trim(trimmed.substr(1, trimmed.find(L']') - 1));
        } else if (!trimmed.empty() && trimmed.front() != L';' && eq != std::wstring::npos) {
            line.kind = Line::kEntry;
            line.name = Trim(trimmed.substr(0, eq));
            line.value = Trim(trimmed.substr(eq + 1));
        } else {
            // The untrimmed line is kept, so the spacing of comments and blank lines survives a
            // rewrite.
            line.text = raw;
        }
        lines_.push_back(std::move(line));
    }
}

std::string IniDocument::Serialize() const {
    std::wstring text;
    for (const Line& line : lines_) {
        switch (line.kind) {
        case Line::kSection: text += L"[" + line.name + L"]"; break;
        case Line::kEntry: text += line.name + L"=" + line.value; break;
        case Line::kOther: text += line.text; break;
        }
        // Every line, the last included, ends in CR LF: reading "a" and writing it back gives
        // "a\r\n".
        text += L"\r\n";
    }
    // A first line that itself starts with a byte-order mark keeps it only behind a mark of
    // the file's own: the reader drops exactly one.
    std::string out = !text.empty() && text.front() == 0xFEFF ? "\xEF\xBB\xBF" : "";
    // One character that has no UTF-8 form (an unpaired surrogate read from a UTF-16 file)
    // must not cost the whole file: it is written as U+FFFD.
    out += textconv::ToUtf8Lossy(text);
    return out;
}

long IniDocument::FindSection(const std::wstring& section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Line::kSection && IniNameEquals(lines_[i].name, section))
            return static_cast<long>(i);
    return -1;
}

// For a header on the last line this returns lines_.size(), which makes the section empty.
std::size_t IniDocument::SectionEnd(std::size_t start) const {
    std::size_t i = start + 1;
    while (i < lines_.size() && lines_[i].kind != Line::kSection) ++i;
    return i;
}

std::vector<std::wstring> IniDocument::Sections() const {
    std::vector<std::wstring> names;
    for (const Line& line : lines_) {
        if (line.kind != Line::kSection) continue;
        bool seen = false;
        for (const auto& name : names) seen = seen || IniNameEquals(name, line.name);
        if (!seen) names.push_back(line.name);
    }
    return names;
}

std::vector<std::wstring> IniDocument::Keys(const std::wstring& section) const {
    std::vector<std::wstring> keys;
    long start = FindSection(section);
    if (start < 0) return keys;
    for (std::size_t i = start + 1; i < SectionEnd(start); ++i) {
        if (lines_[i].kind != Line::kEntry) continue;
        bool seen = false;
        for (const auto& key : keys) seen = seen || IniNameEquals(key, lines_[i].name);
        if (!seen) keys.push_back(lines_[i].name);
    }
    return keys;
}

bool IniDocument::HasSection(const std::wstring& section) const { return FindSection(section) >= 0; }

bool IniDocument::Get(const std::wstring& section, const std::wstring& key, std::wstring* value) const {
    long start = FindSection(section);
    if (start < 0) return false;
    for (std::size_t i = start + 1; i < SectionEnd(start); ++i) {
        if (lines_[i].kind == Line::kEntry && IniNameEquals(lines_[i].name, key)) {
            if (value) *value = lines_[i].value;
            return true;
        }
    }
    return false;
}

void IniDocument::AddSection(const std::wstring& section) {
    if (FindSection(section) >= 0) return;
    Line header;
    header.kind = Line::kSection;
    header.name = section;
    // Appended after every existing line, so it follows any comments that trailed the previous
    // last section.
    lines_.push_back(header);
}

void IniDocument::Set(const std::wstring& section, const std::wstring& key, const std::wstring& value) {
    AddSection(section);
    // Cannot be -1 here: AddSection has just made sure the section exists.
    long start = FindSection(section);
    std::size_t end = SectionEnd(start);
    for (std::size_t i = start + 1; i < end; ++i) {
        if (lines_[i].kind == Line::kEntry && IniNameEquals(lines_[i].name, key)) {
            lines_[i].value = value;
            return;
        }
    }
    // After the section's last entry, before trailing blank lines or comments.
    std::size_t at = end;
    while (at > static_cast<std::size_t>(start) + 1 && lines_[at - 1].kind == Line::kOther) --at;
    Line entry;
    entry.kind = Line::kEntry;
    entry.name = key;
    entry.value = value;
    lines_.insert(lines_.begin() + at, entry);
}

void IniDocument::EraseKey(const std::wstring& section, const std::wstring& key) {
    long start = FindSection(section);
    if (start < 0) return;
    std::size_t end = SectionEnd(start);
    // Walks backwards so an erase never shifts an index not yet visited; every matching entry in
    // the first block is removed.
    for (std::size_t i = end; i-- > static_cast<std::size_t>(start) + 1;)
        if (lines_[i].kind == Line::kEntry && IniNameEquals(lines_[i].name, key))
            lines_.erase(lines_.begin() + i);
}

void IniDocument::EraseSection(const std::wstring& section) {
    // Looked up again after each erase, because the indexes move. All repeated blocks with the
    // name are removed, and the lines before each header stay.
    for (long start; (start = FindSection(section)) >= 0;)
        lines_.erase(lines_.begin() + start, lines_.begin() + SectionEnd(start));
}

}  // namespace win32_detail
