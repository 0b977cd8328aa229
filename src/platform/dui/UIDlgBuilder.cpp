/*
 * Builds a control tree from skin XML held as inline text or loaded from a file. The first Create
 * parses the XML into the shared pugi document; the second Create builds from it. When the root is
 * <Window>, the second Create applies window attributes, fonts, styles and default attribute lists
 * to the manager, then builds the first control element below it. Impl::Build creates each element
 * through the factory or callback, checks typed attributes before SetAttribute, and recurses into
 * children and <Include> files. Impl keeps the first error, and any failure deletes the partial
 * tree and returns null.
 */
#include "platform/dui/UIDlgBuilder.h"

#include <pugixml.hpp>

#include <map>

#include "platform/dui/UIContainer.h"
#include "platform/dui/UIControlFactory.h"
#include "platform/dui/UIResourceManager.h"
#include "platform/dui/UIUtil.h"

namespace {

enum class AttrType { Bool, Int, Color, Rect, Size };

// Typed attributes common to every class: a value that does not parse is an error of the skin.
const std::map<std::wstring, AttrType>& TypedAttributes() {
    // Keys are lower case because ApplyOne lowers the attribute name before the lookup. Attributes
    // missing here reach SetAttribute unchecked.
    static const std::map<std::wstring, AttrType> table = {
        {L"pos", AttrType::Rect},          {L"padding", AttrType::Rect},
        {L"inset", AttrType::Rect},        {L"textpadding", AttrType::Rect},
        {L"width", AttrType::Int},         {L"height", AttrType::Int},
        {L"minwidth", AttrType::Int},      {L"minheight", AttrType::Int},
        {L"maxwidth", AttrType::Int},      {L"maxheight", AttrType::Int},
        {L"bordersize", AttrType::Int},    {L"childpadding", AttrType::Int},
        {L"font", AttrType::Int},          {L"columns", AttrType::Int},
        {L"bindtabindex", AttrType::Int},  {L"selectedid", AttrType::Int},
        {L"bkcolor", AttrType::Color},     {L"bkcolor2", AttrType::Color},
        {L"bordercolor", AttrType::Color}, {L"focusbordercolor", AttrType::Color},
        {L"textcolor", AttrType::Color},   {L"disabledtextcolor", AttrType::Color},
        {L"hotbkcolor", AttrType::Color},  {L"pushedbkcolor", AttrType::Color},
        {L"hottextcolor", AttrType::Color}, {L"pushedtextcolor", AttrType::Color},
        {L"borderround", AttrType::Size},  {L"itemsize", AttrType::Size},
    };
    return table;
}

// Only validates: the parsed value is thrown away, and the control parses the text again in
// SetAttribute. Bool ignores case, so "TRUE" passes.
bool CheckValue(AttrType t, LPCTSTR v) {
    RECT rc;
    SIZE sz;
    UICOLOR c;
    int i;
    switch (t) {
    case AttrType::Bool: {
        std::wstring s = duiutil::Lower(v);
        return s == L"true" || s == L"false" || s == L"1" || s == L"0";
    }
    case AttrType::Int: return duiattr::ParseInt(v, &i);
    case AttrType::Color: return duiattr::ParseColor(v, &c);
    case AttrType::Rect: return duiattr::ParseRect(v, &rc);
    case AttrType::Size: return duiattr::ParseSize(v, &sz);
    }
    return false;
}

// pugi hands out UTF-8 names and values; a null pointer becomes an empty string.
std::wstring W(const char* s) { return duiutil::FromUtf8(s ? s : ""); }

// Tags compare without regard to case, so <include> and <INCLUDE> both count as Include.
bool IsTag(const pugi::xml_node& n, const char* tag) {
    return duiutil::EqualNoCase(W(n.name()).c_str(), W(tag).c_str());
}

}  // namespace

// State for one build: the parsed document, the name used in messages, the callback and manager
// passed to Create, and the first error.
struct CDialogBuilder::Impl {
    pugi::xml_document doc;
    std::wstring file;  // for messages
    IDialogBuilderCallback* callback = nullptr;
    CPaintManagerUI* pm = nullptr;
    std::wstring error;

    // Keeps only the first message. The innermost failure is recorded before the callers above it
    // unwind, so it is the one reported. It always returns false, so callers can write `return
    // Fail(...)`.
    bool Fail(const pugi::xml_node& n, const std::wstring& why) {
        if (error.empty()) {
            error = file + L": <" + W(n.name()) + L"> (offset " +
                    std::to_wstring(static_cast<long long>(n.offset_debug())) + L"): " + why;
        }
        return false;
    }

    // Each pair goes through ApplyOne, so a list may itself name a "style". The first bad pair
    // stops the loop, and pairs applied before it stay applied.
    bool ApplyList(CControlUI* c, const pugi::xml_node& n, LPCTSTR list) {
        std::vector<std::pair<std::wstring, std::wstring>> attrs;
        if (!duiutil::ParseAttributeList(list, attrs)) return Fail(n, L"malformed style list");
        for (auto& [k, v] : attrs)
            if (!ApplyOne(c, n, k, v)) return false;
        return true;
    }

    // The lowered key is used for the style check and the table lookup. SetAttribute still
    // receives the name as written.
    bool ApplyOne(CControlUI* c, const pugi::xml_node& n, const std::wstring& name, const std::wstring& value) {
        std::wstring key = duiutil::Lower(name.c_str());
        if (key == L"style") {
            // Without a manager there are no styles, so any style attribute fails as unknown.
            LPCTSTR list = pm ? pm->GetStyle(value.c_str()) : nullptr;
            if (!list) return Fail(n, L"unknown style \"" + value + L"\"");
            return ApplyList(c, n, list);
        }
        auto it = TypedAttributes().find(key);
        if (it != TypedAttributes().end() && !CheckValue(it->second, value.c_str()))
            return Fail(n, L"bad value \"" + value + L"\" for " + name);
        c->SetAttribute(name.c_str(), value.c_str());
        return true;
    }

    // Built-in classes come from the factory first, so a callback cannot replace them. For other
    // names the callback goes first, then classes the program registered. For example, "Button"
    // comes from the factory, and "DeviceOption" is offered to the callback first.
    CControlUI* CreateOne(const pugi::xml_node& n) {
        std::wstring cls = W(n.name());
        CControlFactory* f = CControlFactory::GetInstance();
        CControlUI* c = nullptr;
        if (f->IsBuiltin(cls.c_str())) c = f->CreateControl(cls.c_str());
        if (!c && callback) c = callback->CreateControl(cls.c_str());
        if (!c) c = f->CreateControl(cls.c_str());
        return c;
    }

    // Builds the element n and its subtree. Returns null (error set) on failure.
    CControlUI* Build(const pugi::xml_node& n) {
        // The nested builder loads the source with the same callback and manager and no parent,
        // and its root becomes this element's result. Apart from source, the Include element's own
        // attributes are not applied here; count is read by the parent loop.
        if (IsTag(n, "Include")) {
            std::wstring source = W(n.attribute("source").as_string());
            CDialogBuilder nested;
            CControlUI* c = nested.Create(source.c_str(), nullptr, callback, pm, nullptr);
            if (!c) {
                Fail(n, L"include failed: " + std::wstring(nested.GetLastErrorMessage().GetData()));
                return nullptr;
            }
            return c;
        }
        CControlUI* c = CreateOne(n);
        if (!c) {
            Fail(n, L"unknown control class");
            return nullptr;
        }
        // The manager is known while attributes apply (styles, scaling); Init comes later.
        c->SetManager(pm, nullptr, false);
        // Defaults are looked up by class name first and by element name only if there are none,
        // so at most one list applies. They go before the element's own attributes, so the
        // element's values win.
        if (pm) {
            if (LPCTSTR defaults = pm->GetDefaultAttributeList(c->GetClass())) {
                // The control is not in any tree yet, so the builder owns it and must delete it.
                if (!ApplyList(c, n, defaults)) { delete c; return nullptr; }
            } else if (LPCTSTR defaults2 = pm->GetDefaultAttributeList(W(n.name()).c_str())) {
                if (!ApplyList(c, n, defaults2)) { delete c; return nullptr; }
            }
        }
        for (pugi::xml_attribute a : n.attributes()) {
            if (!ApplyOne(c, n, W(a.name()), W(a.value()))) {
                delete c;
                return nullptr;
            }
        }
        // Text and comment nodes don't count as children, so whitespace inside a leaf element is
        // allowed.
        bool hasChildren = false;
        for (pugi::xml_node child : n.children())
            if (child.type() == pugi::node_element) hasChildren = true;
        if (!hasChildren) return c;
        auto* container = static_cast<IContainerUI*>(c->GetInterface(L"IContainer"));
        if (!container) {
            Fail(n, L"child elements under a control that is not a container");
            delete c;
            return nullptr;
        }
        for (pugi::xml_node child : n.children()) {
            if (child.type() != pugi::node_element) continue;
            // Only an Include repeats: count="3" builds three separate subtrees from the same
            // source. A missing count gives 1, and 0 or a negative count is raised to 1.
            int count = 1;
            if (IsTag(child, "Include")) count = std::max(1, child.attribute("count").as_int(1));
            for (int i = 0; i < count; ++i) {
                CControlUI* cc = Build(child);
                // Children added before the failure belong to the container, so deleting c also
                // removes them.
                if (!cc) {
                    delete c;
                    return nullptr;
                }
                container->Add(cc);
            }
        }
        return c;
    }

    // With no manager, window settings and resources are skipped and the build goes on. Attribute
    // names are lowered before they reach SetWindowAttribute.
    bool ApplyWindow(const pugi::xml_node& win) {
        if (!pm) return true;
        for (pugi::xml_attribute a : win.attributes()) {
            std::wstring name = duiutil::Lower(W(a.name()).c_str());
            std::wstring value = W(a.value());
            static const std::map<std::wstring, AttrType> winTypes = {
                {L"size", AttrType::Size},   {L"caption", AttrType::Rect},
                {L"sizebox", AttrType::Rect}, {L"roundcorner", AttrType::Size},
                {L"mininfo", AttrType::Size}, {L"maxinfo", AttrType::Size},
            };
            auto it = winTypes.find(name);
            if (it != winTypes.end() && !CheckValue(it->second, value.c_str()))
                return Fail(win, L"bad value \"" + value + L"\" for " + W(a.name()));
            pm->SetWindowAttribute(name.c_str(), value.c_str());
        }
        for (pugi::xml_node n : win.children()) {
            if (n.type() != pugi::node_element) continue;
            // Font size defaults to 12. A font is added under its id only when the id attribute is
            // present, and default="true" also makes it the default font. A Font with neither id
            // nor default has no effect.
            if (IsTag(n, "Font")) {
                std::wstring face = W(n.attribute("name").as_string());
                int size = n.attribute("size").as_int(12);
                bool bold = n.attribute("bold").as_bool(false);
                bool underline = n.attribute("underline").as_bool(false);
                bool italic = n.attribute("italic").as_bool(false);
                bool shared = n.attribute("shared").as_bool(false);
                if (n.attribute("id")) pm->AddFont(n.attribute("id").as_int(), face.c_str(), size, bold, underline, italic, shared);
                if (n.attribute("default").as_bool(false)) pm->SetDefaultFont(face.c_str(), size, bold, underline, italic, shared);
            } else if (IsTag(n, "Style")) {
                pm->AddStyle(W(n.attribute("name").as_string()).c_str(), W(n.attribute("value").as_string()).c_str(),
                             n.attribute("shared").as_bool(false));
            } else if (IsTag(n, "Default")) {
                pm->AddDefaultAttributeList(W(n.attribute("name").as_string()).c_str(),
                                            W(n.attribute("value").as_string()).c_str(),
                                            n.attribute("shared").as_bool(false));
            }
        }
        return true;
    }
};

CDialogBuilder::CDialogBuilder() : m_pImpl(new Impl) {}
CDialogBuilder::~CDialogBuilder() { delete m_pImpl; }

// The second parameter is ignored. Text whose first non-blank character is '<' is parsed as XML.
// Any other text is a name: GetXmlPath may map it, and the resolved file is found without regard
// to case.
CControlUI* CDialogBuilder::Create(STRINGorID xml, LPCTSTR, IDialogBuilderCallback* pCallback,
                                   CPaintManagerUI* pManager, CControlUI* pParent) {
    m_sError.Empty();
    // Clears any document left from an earlier call, so a builder can be reused.
    m_pImpl->doc.reset();
    std::wstring s = xml.m_lpstr ? xml.m_lpstr : L"";
    size_t first = s.find_first_not_of(L" \t\r\n");
    pugi::xml_parse_result ok;
    if (first != std::wstring::npos && s[first] == L'<') {
        m_pImpl->file = L"(inline)";
        // Inline text is converted to UTF-8 and parsed as UTF-8. Files use encoding_auto, which
        // lets pugi detect their encoding.
        std::string utf8 = duiutil::ToUtf8(s);
        ok = m_pImpl->doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8);
    } else {
        LPCTSTR mapped = CResourceManager::GetInstance()->GetXmlPath(s.c_str());
        std::wstring name = mapped ? mapped : s;
        m_pImpl->file = name;
        std::string path = duiutil::FindFileNoCase(duiutil::ToUtf8(duiutil::ResolveResourcePath(name.c_str())));
        if (path.empty()) {
            m_sError = (name + L": cannot be read").c_str();
            return nullptr;
        }
        ok = m_pImpl->doc.load_file(path.c_str(), pugi::parse_default, pugi::encoding_auto);
    }
    if (!ok) {
        m_sError = (m_pImpl->file + L": bad XML at offset " + std::to_wstring(ok.offset) + L": " +
                    duiutil::FromUtf8(ok.description())).c_str();
        return nullptr;
    }
    return Create(pCallback, pManager, pParent);
}

// Builds from whatever document the last load left in m_pImpl->doc. Calling it again builds
// another separate tree from the same XML.
CControlUI* CDialogBuilder::Create(IDialogBuilderCallback* pCallback, CPaintManagerUI* pManager,
                                   CControlUI* pParent) {
    m_pImpl->callback = pCallback;
    m_pImpl->pm = pManager;
    m_pImpl->error.clear();
    pugi::xml_node root = m_pImpl->doc.document_element();
    if (!root) {
        m_sError = (m_pImpl->file + L": no document").c_str();
        return nullptr;
    }
    pugi::xml_node controlNode = root;
    // Window attributes and resources are applied before Build, so the styles and defaults
    // declared there already exist when controls apply their attributes.
    if (IsTag(root, "Window")) {
        if (!m_pImpl->ApplyWindow(root)) {
            m_sError = m_pImpl->error.c_str();
            return nullptr;
        }
        controlNode = pugi::xml_node();
        for (pugi::xml_node n : root.children()) {
            if (n.type() != pugi::node_element) continue;
            // Only the first element that is not a resource becomes the control; later siblings
            // are ignored.
            if (IsTag(n, "Font") || IsTag(n, "Style") || IsTag(n, "Default") || IsTag(n, "Image")) continue;
            controlNode = n;
            break;
        }
        if (!controlNode) {
            m_sError = (m_pImpl->file + L": <Window> has no control").c_str();
            return nullptr;
        }
    }
    CControlUI* c = m_pImpl->Build(controlNode);
    if (!c) {
        m_sError = m_pImpl->error.c_str();
        return nullptr;
    }
    // The tree is added to the parent only after it is fully built. If the parent refuses it, the
    // tree is deleted and null is returned.
    if (pParent) {
        auto* container = static_cast<IContainerUI*>(pParent->GetInterface(L"IContainer"));
        if (!container || !container->Add(c)) {
            delete c;
            m_sError = (m_pImpl->file + L": the parent is not a container").c_str();
            return nullptr;
        }
    }
    return c;
}
