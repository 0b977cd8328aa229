// CDPIEditUI: an edit that acts as a button on a press ("click") and is edited after a double
// click. CCloudShareListItemUI: a list row with a hover frame, "itemactivate" and "menu".
#pragma once

#include "platform/dui/UIEdit.h"
#include "platform/dui/UIList.h"

class CDPIEditUI : public CEditUI {
public:
    static CControlUI* CreateControl();
    LPCTSTR GetClass() const override;
    bool Activate() override;
    void DoEvent(TEventUI& event) override;
};

class CCloudShareListItemUI : public CListContainerElementUI {
public:
    static CControlUI* CreateControl();
    LPCTSTR GetClass() const override;
    bool Activate() override;
    void DoEvent(TEventUI& event) override;
    // Frames the row in the list's line colour while it is hot and not selected, when the list
    // names a hot-row image.
    void DrawItemBk(HDC hDC, const RECT& rcItem) override;
};
