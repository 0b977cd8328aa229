// CControlFactory: creates controls by class name. The toolkit's own classes are registered by
// RegisterBuiltinControls (one explicit list, run when the factory is first used); programs add
// theirs with RegistControl at start-up.
#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/dui/UIControl.h"

typedef CControlUI* (*CreateClass)();

class CControlFactory {
public:
    static CControlFactory* GetInstance();

    // Creates a control of a registered class. Names match without regard to case and with or
    // without a trailing "UI"; a class registered as "CName..." also answers to "Name..."
    // (skins write "Button" and "DeviceOption"; programs register "CDeviceOptionUI").
    // Null for an unknown name.
    CControlUI* CreateControl(LPCTSTR strClassName);
    // Registers (or replaces) a creator. False for an empty name or null creator.
    bool RegistControl(LPCTSTR strClassName, CreateClass pFunc);
    bool IsRegistered(LPCTSTR strClassName) const;
    // A class of the toolkit itself (the builder creates these before asking its callback).
    bool IsBuiltin(LPCTSTR strClassName) const;

private:
    CControlFactory();
    std::map<std::wstring, CreateClass> m_mapControl;
    std::set<std::wstring> m_builtins;
    bool m_bRegisteringBuiltins = false;
};

// Registers the toolkit's built-in control classes with the factory. Called once by
// CControlFactory::GetInstance; never needed by programs.
void RegisterBuiltinControls(CControlFactory& factory);
