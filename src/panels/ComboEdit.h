// CComboEditUI: a combo whose shown text can be edited in place. A double click or a right press
// opens an edit field over the text area (CComboEditWnd: the combo's text, caret at the end, no
// length limit); every change is the combo's text at once and is reported ("textchanged"),
// Enter reports "return" and leaves the field open, and the field closes when the combo loses
// the focus. Choosing a row replaces the text with the row's.
//
// CComboEditContainerElementUI: a list row built from "XML\CustomControlXML\ComboEditElementItem.xml"
// that reports "itemclick" on release and "return" on Enter.
#pragma once

#include <memory>

#include "platform/dui/UICombo.h"
#include "platform/dui/UIEditText.h"
#include "platform/dui/UIList.h"

class CComboEditUI;

// The in-place field of a CComboEditUI, owned by it and drawn by it.
class CComboEditWnd {
public:
    enum Align { kAlignLeft, kAlignCenter, kAlignRight };

    explicit CComboEditWnd(CComboEditUI* owner);
    // Takes the combo's text, puts the caret after it and shows the field.
    void Init();
    bool IsVisible() const { return m_bVisible; }
    void Show(bool show) { m_bVisible = show; }
    Align GetAlign() const { return m_align; }
    const UIEditText& Edit() const { return m_edit; }
    // Pixels the text is shifted left to keep the caret in view (a long text scrolls sideways).
    int GetScrollX() const { return m_nScrollX; }
    void SetScrollX(int x) { m_nScrollX = x; }
    // The text area less the combo's text padding, centred to the height of font 1 and
    // clipped to the combo's parents (empty when one of them hides it).
    RECT CalcEditRect() const;
    // Typing while the field is shown; true when the event was the field's.
    bool HandleKey(const TEventUI& event);
    bool HandleChar(const TEventUI& event);
    // A released Shift or Ctrl: typing after a Ctrl shortcut is text again.
    void HandleKeyUp(const TEventUI& event) { m_keys.Track(false, static_cast<unsigned int>(event.chKey)); }

private:
    void Changed();
    CComboEditUI* m_pOwner;
    UIEditText m_edit;
    UIModifierKeys m_keys;
    Align m_align = kAlignLeft;
    bool m_bVisible = false;
    bool m_bInitialised = false;
    int m_nScrollX = 0;
};

class CComboEditUI : public CComboUI {
public:
    CComboEditUI();
    ~CComboEditUI() override;
    static CControlUI* CreateControl();

    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    // The combo's own text (not the base control's).
    CDuiString GetText() const override { return m_sComboText; }
    void DoEvent(TEventUI& event) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void PaintText(HDC hDC) override;
    void SetTextColor(UICOLOR dwColor) override;
    void SetDisabledTextColor(UICOLOR dwColor) override;
    UICOLOR GetTextColor() const override { return m_dwComboTextColor; }
    UICOLOR GetDisabledTextColor() const override { return m_dwComboDisabledTextColor; }
    // Validates the target first: a refused selection leaves the current one as it was.
    bool SelectItem(int iIndex, bool bTakeFocus = false, bool bTriggerEvent = true) override;

    UINT GetComboTextStyle() const { return m_uComboTextStyle; }
    // The open edit field, or null.
    CComboEditWnd* GetEditWnd() const { return m_pEditWnd.get(); }

private:
    friend class CComboEditWnd;
    void OpenEditField();
    void CloseEditField();

    CDuiString m_sComboText;
    std::unique_ptr<CComboEditWnd> m_pEditWnd;
    UINT m_uComboTextStyle = DT_VCENTER | DT_SINGLELINE;
    UICOLOR m_dwComboTextColor = 0;
    UICOLOR m_dwComboDisabledTextColor = 0;
};

class CComboEditContainerElementUI : public CListContainerElementUI {
public:
    ~CComboEditContainerElementUI() override;
    static CControlUI* CreateControl();

    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    void DoInit() override;
    void DoEvent(TEventUI& event) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void PaintStatusImage(HDC) override {}
};
