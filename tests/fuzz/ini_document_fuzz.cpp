// INI text through the line-preserving reader: the document itself (every section, key and
// value, one change each way, a second round that must read the same), the profile calls on a
// file of that text, and the registry calls on a registry file of that text.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/win32/ini_document.h"
#include "platform/win32/profile.h"
#include "platform/win32/registry.h"

namespace {

// Truncates and writes the raw bytes, so each input wholly replaces the previous file; used for
// both the profile file and the registry file.
void write_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Names out of a list of NUL-terminated names ended by one more NUL.
std::vector<std::wstring> split_list(const wchar_t* list, DWORD length) {
    // Reads only the first length characters, and each NUL ends one name: L"a\0bc\0" with length 5
    // gives {"a", "bc"}. Two NULs in a row give an empty name, and characters after the last NUL
    // within the bound are dropped.
    std::vector<std::wstring> names;
    std::wstring name;
    for (DWORD i = 0; i < length; ++i) {
        if (list[i] == 0) {
            names.push_back(name);
            name.clear();
        } else {
            name += list[i];
        }
    }
    return names;
}

// Every section and key the document lists must also be found by lookup, then the written text
// must reach a fixed point after one round.
void document(const std::string& text) {
    win32_detail::IniDocument doc;
    doc.Parse(text);
    const std::vector<std::wstring> sections = doc.Sections();
    for (const std::wstring& s : sections) {
        fuzz::expect(doc.HasSection(s), "a listed section is found");
        for (const std::wstring& k : doc.Keys(s)) {
            std::wstring value;
            fuzz::expect(doc.Get(s, k, &value), "a listed key is found");
        }
    }
    // What a document writes reads back the same, and writes the same again.
    const std::string once = doc.Serialize();
    win32_detail::IniDocument again;
    again.Parse(once);
    fuzz::expect(again.Sections() == sections, "a written document has the same sections");
    fuzz::expect(again.Serialize() == once, "a written document writes the same again");

    // Edits need a section. With a single section, the first and last are the same one, so it gets
    // a key set and is then erased.
    if (!sections.empty()) {
        const std::vector<std::wstring> keys = doc.Keys(sections.front());
        doc.Set(sections.front(), L"fuzz", L"value");
        std::wstring value;
        fuzz::expect(doc.Get(sections.front(), L"fuzz", &value), "a value set is found");
        if (!keys.empty()) doc.EraseKey(sections.front(), keys.front());
        doc.EraseSection(sections.back());
    }
    // Runs on every input, even an empty document; the output is not checked.
    doc.AddSection(L"added");
    doc.Serialize();
}

}  // namespace

// Creating the scratch folder here points HOME, the XDG folders and TMPDIR into it before any
// profile or registry call.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::scratch();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    document(text);

    const std::filesystem::path file = fuzz::scratch() / "fuzz.ini";
    write_file(file.string(), data, size);
    const std::wstring wfile(file.wstring());
    // The 5-character buffer drives each list and value read into truncation; the 8192 one
    // normally holds the whole answer.
    wchar_t small[5], big[8192];
    // A null section and key ask for the list of section names; the returned count must stay below
    // the buffer size.
    const DWORD n = GetPrivateProfileStringW(nullptr, nullptr, L"", big, 8192, wfile.c_str());
    fuzz::expect(n < 8192, "a section list fits its buffer");
    GetPrivateProfileStringW(nullptr, nullptr, L"", small, 5, wfile.c_str());
    const std::vector<std::wstring> sections = split_list(big, n);
    // At most 8 sections and 8 keys per section are read, which bounds the work one input can
    // cost.
    for (std::size_t i = 0; i < sections.size() && i < 8; ++i) {
        const wchar_t* section = sections[i].c_str();
        const DWORD k = GetPrivateProfileStringW(section, nullptr, L"", big, 8192, wfile.c_str());
        GetPrivateProfileStringW(section, nullptr, L"", small, 5, wfile.c_str());
        const std::vector<std::wstring> keys = split_list(big, k);
        for (std::size_t j = 0; j < keys.size() && j < 8; ++j) {
            const std::wstring key = keys[j];
            GetPrivateProfileStringW(section, key.c_str(), L"none  ", big, 8192, wfile.c_str());
            GetPrivateProfileStringW(section, key.c_str(), L"none", small, 5, wfile.c_str());
            GetPrivateProfileIntW(section, key.c_str(), -1, wfile.c_str());
        }
        // Writes happen only in the first section: a new key is added, and the first listed key is
        // deleted by passing a null value.
        if (i == 0) {
            WritePrivateProfileStringW(section, L"fuzz", L"1", wfile.c_str());
            if (!keys.empty()) WritePrivateProfileStringW(section, keys[0].c_str(), nullptr, wfile.c_str());
        }
    }
    WritePrivateProfileStringW(L"added", L"key", L"\"quoted\"", wfile.c_str());

    // The registry file: open every key it names under the two roots and read every value.
    write_file(Win32RegistryFile(), data, size);
    win32_detail::IniDocument doc;
    doc.Parse(text);
    int opened = 0;
    for (const std::wstring& section : doc.Sections()) {
        HKEY root = nullptr;
        std::wstring path;
        // "HKEY_CURRENT_USER\Software\X" gives root HKEY_CURRENT_USER and path "Software\X". The
        // section must be longer than the prefix, so the path is never empty.
        for (auto [prefix, r] : {std::pair{std::wstring(L"HKEY_CURRENT_USER\\"), HKEY_CURRENT_USER},
                                 std::pair{std::wstring(L"HKEY_LOCAL_MACHINE\\"), HKEY_LOCAL_MACHINE}}) {
            if (section.size() > prefix.size() && section.compare(0, prefix.size(), prefix) == 0) {
                root = r;
                path = section.substr(prefix.size());
            }
        }
        // Only sections with a known root count toward the limit of 4 opened keys.
        if (!root || ++opened > 4) continue;
        HKEY key = nullptr;
        if (RegOpenKeyExW(root, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) continue;
        for (const std::wstring& name : doc.Keys(section)) {
            DWORD type = 0, needed = 0;
            // A null buffer asks only for the type and the needed size.
            if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &needed) != ERROR_SUCCESS)
                continue;
            // The exact size is read first; then a 2-byte size makes any longer value too big for
            // the buffer it is given.
            std::vector<BYTE> value(needed + 1);
            DWORD got = needed;
            RegQueryValueExW(key, name.c_str(), nullptr, &type, value.data(), &got);
            DWORD two = 2;
            RegQueryValueExW(key, name.c_str(), nullptr, &type, value.data(), &two);
        }
        // The DWORD is set and then deleted, so the key keeps only the values the file gave it.
        const DWORD one = 1;
        RegSetValueExW(key, L"fuzz", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
        RegDeleteValueW(key, L"fuzz");
        RegCloseKey(key);
    }
    return 0;
}
