/*
 * Loads a skin's resource list and its language texts from XML into maps held by one process-wide
 * instance, and answers lookups from those maps. LoadResource merges image paths, XML paths and
 * plain texts taken from the root element's children. LoadLanguage builds a separate text map and
 * swaps it in only after a successful parse. GetText asks an installed query interface first, then
 * the language texts, then the resource texts. Both loaders accept either a name resolved against
 * the resource folder or an inline XML string.
 */
#include "platform/dui/UIResourceManager.h"

#include <pugixml.hpp>

#include "platform/dui/UIManager.h"
#include "platform/dui/UIUtil.h"

namespace {

// A string whose first non-whitespace character is '<' counts as inline XML and is parsed from
// memory as UTF-8, so "  <Res>...</Res>" is inline while "res.xml" is resolved against the
// resource folder and found without regard to case. A null argument becomes empty and takes the
// file route, which fails when no file is found.
bool LoadXml(LPCTSTR nameOrXml, pugi::xml_document& doc) {
    std::wstring s = nameOrXml ? nameOrXml : L"";
    size_t first = s.find_first_not_of(L" \t\r\n");
    if (first != std::wstring::npos && s[first] == L'<') {
        std::string utf8 = duiutil::ToUtf8(s);
        return doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8);
    }
    std::string path = duiutil::FindFileNoCase(duiutil::ToUtf8(duiutil::ResolveResourcePath(nameOrXml)));
    if (path.empty()) return false;
    return doc.load_file(path.c_str(), pugi::parse_default, pugi::encoding_auto);
}

// A missing attribute yields an empty string, which the callers use to skip entries without a name
// or id.
std::wstring Attr(const pugi::xml_node& n, const char* name) {
    return duiutil::FromUtf8(n.attribute(name).as_string());
}

}  // namespace

CResourceManager* CResourceManager::GetInstance() {
    static CResourceManager instance;
    return &instance;
}

void CResourceManager::Release() {
    m_images.clear();
    m_xmls.clear();
    m_resTexts.clear();
    m_langTexts.clear();
    m_sLauguage.Empty();
    m_pQuerypInterface = nullptr;
}

// The second parameter is ignored. Entries merge into the existing maps: a later load overwrites
// equal names and keeps the others, and within one file a repeated name keeps its last value.
bool CResourceManager::LoadResource(LPCTSTR pstrXml, LPCTSTR) {
    pugi::xml_document doc;
    if (!LoadXml(pstrXml, doc)) return false;
    pugi::xml_node root = doc.document_element();
    if (!root) return false;
    for (pugi::xml_node n : root.children()) {
        std::string tag = n.name();
        // Lowercasing the tag lets <Image>, <IMAGE> and <image> all match.
        for (auto& c : tag) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (tag == "image") {
            std::wstring name = Attr(n, "name");
            if (!name.empty()) m_images[name] = Attr(n, "path");
        } else if (tag == "xml") {
            std::wstring name = Attr(n, "name");
            if (!name.empty()) m_xmls[name] = Attr(n, "path");
        } else if (tag == "text") {
            std::wstring id = Attr(n, "id");
            if (!id.empty()) m_resTexts[id] = Attr(n, "value");
        }
    }
    return true;
}

// Parsing goes into a local map, so a failed load leaves the previous language texts untouched. A
// successful load replaces them entirely rather than merging, which ends the life of text pointers
// handed out before.
bool CResourceManager::LoadLanguage(LPCTSTR pstrXml) {
    if (!pstrXml || !*pstrXml) return false;
    pugi::xml_document doc;
    if (!LoadXml(pstrXml, doc)) return false;
    pugi::xml_node root = doc.document_element();
    if (!root) return false;
    std::map<std::wstring, std::wstring> texts;
    for (pugi::xml_node n : root.children()) {
        std::string tag = n.name();
        for (auto& c : tag) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (tag != "text") continue;
        std::wstring id = Attr(n, "id");
        if (!id.empty()) texts[id] = Attr(n, "value");
    }
    m_langTexts.swap(texts);
    return true;
}

void CResourceManager::SetLanguage(LPCTSTR pstrLanguage) { m_sLauguage = pstrLanguage; }

void CResourceManager::SetTextQueryInterface(IQueryControlText* p) { m_pQuerypInterface = p; }

// For example, if the query interface answers "Hi" for "hello", that wins; if it answers null or
// "", the language file is tried, then res.xml. The answer is copied into m_queryResult so the
// returned pointer does not depend on the interface's buffer, but the next answered query
// overwrites it.
LPCTSTR CResourceManager::GetText(LPCTSTR lpstrId, LPCTSTR lpstrType) {
    if (!lpstrId || !*lpstrId) return nullptr;
    if (m_pQuerypInterface) {
        LPCTSTR t = m_pQuerypInterface->QueryControlText(lpstrId, lpstrType);
        if (t && *t) {
            m_queryResult = t;
            return m_queryResult.c_str();
        }
    }
    auto it = m_langTexts.find(lpstrId);
    if (it != m_langTexts.end()) return it->second.c_str();
    auto r = m_resTexts.find(lpstrId);
    if (r != m_resTexts.end()) return r->second.c_str();
    return nullptr;
}

void CResourceManager::ReloadText() {
    // Controls resolve their text ids when they paint; a full repaint shows the new language.
    // Sizes that depend on text (auto width) are recomputed by a relayout.
    CPaintManagerUI::RelayoutAll();
}

// A null or unknown id gives null; the returned pointer points into the map and lives until the
// map changes.
LPCTSTR CResourceManager::GetImagePath(LPCTSTR id) const {
    if (!id) return nullptr;
    auto it = m_images.find(id);
    return it == m_images.end() ? nullptr : it->second.c_str();
}

LPCTSTR CResourceManager::GetXmlPath(LPCTSTR id) const {
    if (!id) return nullptr;
    auto it = m_xmls.find(id);
    return it == m_xmls.end() ? nullptr : it->second.c_str();
}
