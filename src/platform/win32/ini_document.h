// Internal: an INI document that keeps every line it does not change (comments, blank lines,
// unknown syntax), so rewriting a file after one edit leaves the rest as it was. Sections and
// keys compare without regard to case, as the Windows profile functions do.
#pragma once

#include <string>
#include <vector>

namespace win32_detail {

class IniDocument {
public:
    // Text is UTF-8 (a UTF-8 byte-order mark is dropped; UTF-16LE with its mark is decoded).
    void Parse(const std::string& bytes);
    // UTF-8, CR LF line ends.
    std::string Serialize() const;

    // Names in file order, first spelling kept.
    std::vector<std::wstring> Sections() const;
    std::vector<std::wstring> Keys(const std::wstring& section) const;
    bool HasSection(const std::wstring& section) const;
    // The value of the first matching key; false when section or key is missing.
    bool Get(const std::wstring& section, const std::wstring& key, std::wstring* value) const;
    // Adds the section at the end when missing and the key at the section's end when missing.
    void Set(const std::wstring& section, const std::wstring& key, const std::wstring& value);
    void EraseKey(const std::wstring& section, const std::wstring& key);
    void EraseSection(const std::wstring& section);
    // Adds an empty section when missing.
    void AddSection(const std::wstring& section);

private:
    struct Line {
        enum Kind { kOther, kSection, kEntry } kind = kOther;
        std::wstring text;   // kOther: the line as read
        std::wstring name;   // section name, or key
        std::wstring value;  // kEntry
    };
    // Index of the section header line, or -1.
    long FindSection(const std::wstring& section) const;
    // End (exclusive) of the section that starts at header index `start`.
    std::size_t SectionEnd(std::size_t start) const;
    std::vector<Line> lines_;
};

bool IniNameEquals(const std::wstring& a, const std::wstring& b);

}  // namespace win32_detail
