// Registration and creation of the panel controls by name.
#pragma once

#include "platform/dui/UIControl.h"

class CPaintManagerUI;

// Registers every class of PanelClassTable.h with CControlFactory::RegistControl.
void RegisterPanelControls();

// The main window's builder callback for the panel rows: a new control for a class tag, the root
// of a nested layout for a layout tag, null for anything else. Tags match without regard to case.
CControlUI* CreatePanelControl(LPCTSTR tag, CPaintManagerUI* manager);

// Gives every option group under root a name of its own ("group#N", N new on each call). The
// toolkit's groups span the whole window, and every device page is built from the same layouts:
// without this, a choice on one page would clear the same group's choice on every other page.
void ScopeOptionGroups(CControlUI* root);

// Number of registered classes and layout tags, and the i-th class name, for completeness checks.
int GetPanelClassCount();
LPCTSTR GetPanelClassName(int i);
LPCTSTR GetPanelClassTag(int i);
int GetPanelLayoutCount();
LPCTSTR GetPanelLayoutTag(int i);

// Defines the creator function a row of PanelClassTable.h refers to.
#define CORVANE_PANEL_CREATOR(cls) \
    CControlUI* CorvanePanelCreate_##cls() { return cls::CreateControl(); }
