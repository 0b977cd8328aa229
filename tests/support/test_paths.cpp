#include "support/test_paths.h"

#include <map>
#include <mutex>
#include <string>

namespace testpaths {
namespace {

std::mutex g_lock;

// Paths are made once and kept, so callers may hold the pointer like a string literal's.
template <typename Char>
const Char* Keep(std::basic_string<Char> path) {
    static std::map<std::basic_string<Char>, std::basic_string<Char>> kept;
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = kept.try_emplace(path, path).first;
    return it->second.c_str();
}

// The trees' places are UTF-8; wide paths get one wchar_t per code point.
std::wstring Widen(const std::string& text) {
    std::wstring out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
        char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < text.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(static_cast<wchar_t>(code));
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

}  // namespace

const char* Source(const char* relative) {
    return Keep(std::string(CORVANE_TREE_SOURCE "/") + relative);
}

const char* Build(const char* relative) {
    return Keep(std::string(CORVANE_TREE_BUILD "/") + relative);
}

const wchar_t* WideSource(const wchar_t* relative) {
    return Keep(Widen(CORVANE_TREE_SOURCE "/") + relative);
}

const wchar_t* WideBuild(const wchar_t* relative) {
    return Keep(Widen(CORVANE_TREE_BUILD "/") + relative);
}

}  // namespace testpaths
