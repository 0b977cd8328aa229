// CControlFactory: creates controls by class name. The toolkit's own classes are registered by
// RegisterBuiltinControls (one explicit list, run when the factory is first used); programs add
// theirs with RegistControl at start-up.
#pragma once

#include <map>
#include <string>

#include "platform/dui/UIControl.h"

typedef CControlUI* (*CreateClass)();

class CControlFactory {
public:
    static CControlFactory* GetInstance();

    // Creates a control of a registered class; names match without regard to case, with or
    // without a trailing "UI" (skins write "Button"; programs register "CDeviceOptionUI").
    // Null for an unknown name.
    CControlUI* CreateControl(LPCTSTR strClassName);
    // Registers (or replaces) a creator. False for an empty name or null creator.
    bool RegistControl(LPCTSTR strClassName, CreateClass pFunc);
    bool IsRegistered(LPCTSTR strClassName) const;

private:
    CControlFactory();
    std::map<std::wstring, CreateClass> m_mapControl;
};

// Registers the toolkit's built-in control classes with the factory. Called once by
// CControlFactory::GetInstance; never needed by programs.
void RegisterBuiltinControls(CControlFactory& factory);
