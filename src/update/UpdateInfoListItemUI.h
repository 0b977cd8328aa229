// One row of the update list: a product's name with its tick, installed and offered versions,
// a status text, a progress percentage with a busy indicator, and an OK mark. Its state (0 to
// 8) sets all of them at once:
//   0 initial, 1 and 2 update offered, 3 waiting for download, 4 downloading, 5 downloaded,
//   6 installing, 7 up to date or installed, 8 failed.
// State 10 (kRowNotChecked) is the row whose query got no answer: it must not read as up to
// date. Other states above 8 are only stored.
// Activation (double click, Return) sends "itemactivate" through the list row base.
// Child controls are found by name inside the row on first use; a missing one makes the
// operation that needs it do nothing. UI thread only.
#pragma once

#include "platform/dui/UIlib.h"

class CUpdateInfoListItemUI : public CListContainerElementUI {
public:
    CUpdateInfoListItemUI() = default;

    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    void DoEvent(TEventUI& event) override;
    void DrawItemBk(HDC hDC, const RECT& rcItem) override;

    void SetState(int state);
    int GetState() const { return m_nState; }
    void SetProgress(int percent);
    int GetProgress() const { return m_nProgress; }
    void SetNewVersionText(LPCTSTR text);
    CDuiString GetNewVersionText();
    void SetOldVersionText(LPCTSTR text);
    void SetNameText(LPCTSTR text);
    bool IsChecked();
    // Sends "selectchanged" when the tick changes.
    void SetChecked(bool checked);
    void SetCheckEnabled(bool enabled);
    bool IsCheckEnabled();
    void SetStatusText(LPCTSTR textId);
    void ShowProgress(bool show);
    void ShowOkMark(bool show);
    void SetNameTextColor(UICOLOR color);
    void SetNameSelectedTextColor(UICOLOR color);
    void SetNameDisabledTextColor(UICOLOR color);

private:
    void FindChildren();

    bool m_bFound = false;
    COptionUI* m_pCheck = nullptr;  // a CheckBox or an Option
    CLabelUI* m_pNewVersion = nullptr;
    CLabelUI* m_pOldVersion = nullptr;
    CLabelUI* m_pStatusText = nullptr;
    CControlUI* m_pOkMark = nullptr;
    CControlUI* m_pBusy = nullptr;
    CLabelUI* m_pProgressText = nullptr;
    int m_nState = 0;
    int m_nProgress = 0;
};

// The row whose query failed (server not reached, reply not understood).
inline constexpr int kRowNotChecked = 10;

// The name the control factory and the row layout know the class by.
inline constexpr wchar_t kUpdateInfoListItemClass[] = L"CUpdateInfoListItemUI";

// Registers the update window's controls with the control factory.
void RegisterUpdateControls();
