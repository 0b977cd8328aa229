#include "platform/dui/UIControlFactory.h"

#include <mutex>

#include "platform/dui/UIUtil.h"

namespace {
// "CButtonUI", "ButtonUI" and "Button" name one class: lower case, without a trailing "UI".
std::wstring Key(LPCTSTR name) {
    std::wstring k = duiutil::Lower(name);
    if (k.size() > 2 && k.compare(k.size() - 2, 2, L"ui") == 0) k.resize(k.size() - 2);
    return k;
}
// A registered "CName" also answers to "Name" (skins write class names without the C).
std::wstring AltKey(LPCTSTR name) {
    if (!name || name[0] != L'C' || !(name[1] >= L'A' && name[1] <= L'Z')) return std::wstring();
    return Key(name + 1);
}
}  // namespace

CControlFactory::CControlFactory() = default;

CControlFactory* CControlFactory::GetInstance() {
    static CControlFactory* instance = [] {
        auto* f = new CControlFactory();
        f->m_bRegisteringBuiltins = true;
        RegisterBuiltinControls(*f);
        f->m_bRegisteringBuiltins = false;
        return f;
    }();
    return instance;
}

CControlUI* CControlFactory::CreateControl(LPCTSTR strClassName) {
    if (!strClassName || !*strClassName) return nullptr;
    auto it = m_mapControl.find(Key(strClassName));
    return it == m_mapControl.end() ? nullptr : it->second();
}

bool CControlFactory::RegistControl(LPCTSTR strClassName, CreateClass pFunc) {
    if (!strClassName || !*strClassName || !pFunc) return false;
    m_mapControl[Key(strClassName)] = pFunc;
    std::wstring alt = AltKey(strClassName);
    // The short name never replaces a class registered under it directly.
    if (!alt.empty() && !m_mapControl.count(alt)) m_mapControl[alt] = pFunc;
    if (m_bRegisteringBuiltins) m_builtins.insert(Key(strClassName));
    return true;
}

bool CControlFactory::IsRegistered(LPCTSTR strClassName) const {
    if (!strClassName) return false;
    return m_mapControl.count(Key(strClassName)) != 0;
}

bool CControlFactory::IsBuiltin(LPCTSTR strClassName) const {
    return strClassName && m_builtins.count(Key(strClassName)) != 0;
}
