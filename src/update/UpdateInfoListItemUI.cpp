/*
 * Implements the update list's row control. A table maps each row state to a status text id, the
 * indicators to show, whether the tick can change and a name colour, and SetState applies one
 * entry through the setters below. Each setter finds the row's named children on first use through
 * FindChildren and does nothing for a child the layout lacks. RegisterUpdateControls puts the
 * class into the control factory, so layouts can create rows by kUpdateInfoListItemClass.
 */
#include "update/UpdateInfoListItemUI.h"

#include <cstring>

namespace {

// One look per row state. statusText is the text id for the status label, progress shows the busy
// indicator and the percentage, okMark shows the OK mark, checkEnabled lets the tick change, and
// blue picks the blue name colours over the white ones.
struct StateLook {
    const wchar_t* statusText;
    bool progress;
    bool okMark;
    bool checkEnabled;
    bool blue;
};

// Indexed by state 0 to 8. Only the offered states 1 and 2 and the failed state 8 leave the tick
// enabled, only 4 and 6 show progress, only 5 shows the OK mark, and only 0 and 7 use white names.
constexpr StateLook kLooks[9] = {
    {L"LessUpdateText", false, false, false, false},
    {L"NeedUpdateText", false, false, true, true},
    {L"NeedUpdateText", false, false, true, true},
    {L"DownloadWaitText", false, false, false, true},
    {L"DownloadIngText", true, false, false, true},
    {L"DownloadOkText", false, true, false, true},
    {L"UpdateIngText", true, false, false, true},
    {L"UpdateOkText", false, false, false, false},
    {L"UpdateFailText", false, false, true, true},
};
// Kept apart from the table because state 10 lies past its end. It looks like state 0 but has its
// own status text.
constexpr StateLook kNotCheckedLook = {L"NotCheckedText", false, false, false, false};

// Colours in the UI library's ARGB form, a normal and a disabled shade for white names and another
// pair for blue names.
constexpr UICOLOR kWhiteText = 0xFFFFFFFF;
constexpr UICOLOR kWhiteDisabled = 0xFF666666;
constexpr UICOLOR kBlueText = 0xFF0099FF;
constexpr UICOLOR kBlueDisabled = 0xFF0078C8;

CControlUI* Create()
{
    return new CUpdateInfoListItemUI();
}

}  // namespace

void RegisterUpdateControls()
{
    // After this the layout parser can create rows from the class name kUpdateInfoListItemClass.
    CControlFactory::GetInstance()->RegistControl(kUpdateInfoListItemClass, &Create);
}

LPCTSTR CUpdateInfoListItemUI::GetClass() const
{
    return L"UpdateInfoListItemUI";
}

LPVOID CUpdateInfoListItemUI::GetInterface(LPCTSTR pstrName)
{
    // Adds no interface of its own: every request falls through to the list row base.
    return CListContainerElementUI::GetInterface(pstrName);
}

void CUpdateInfoListItemUI::FindChildren()
{
    if (m_bFound) {
        return;
    }
    // The flag is set before the search, so children are looked up only once. A child missing then
    // stays null for the control's life.
    m_bFound = true;
    auto find = [this](const wchar_t* name) { return FindSubControl(name); };
    auto label = [&](const wchar_t* name) {
        CControlUI* c = find(name);
        // GetInterface returns null when the child is not a label, so a child of another type
        // counts as missing.
        return c == nullptr ? nullptr : static_cast<CLabelUI*>(c->GetInterface(DUI_CTR_LABEL));
    };
    if (CControlUI* c = find(L"check_name_select")) {
        m_pCheck = static_cast<COptionUI*>(c->GetInterface(DUI_CTR_OPTION));
    }
    m_pNewVersion = label(L"updateRev");
    m_pOldVersion = label(L"OldRev");
    m_pStatusText = label(L"update_status_text");
    m_pOkMark = find(L"update_status_ok");
    m_pBusy = find(L"update_status_ing");
    m_pProgressText = label(L"update_progress_value");
}

void CUpdateInfoListItemUI::SetState(int state)
{
    // Setting the same state again changes nothing, so a percentage shown in states 4 and 6 is not
    // reset by it.
    if (state == m_nState) {
        return;
    }
    m_nState = state;
    // An unknown state is still stored, so GetState returns it, but the row keeps its previous
    // look.
    const bool known = (state >= 0 && state <= 8) || state == kRowNotChecked;
    if (!known) {
        return;
    }
    // Applying a look also resets the percentage to 0 through ShowProgress, whether or not
    // progress is shown.
    const StateLook& look = state == kRowNotChecked ? kNotCheckedLook : kLooks[state];
    SetStatusText(look.statusText);
    ShowProgress(look.progress);
    ShowOkMark(look.okMark);
    SetCheckEnabled(look.checkEnabled);
    SetNameTextColor(look.blue ? kBlueText : kWhiteText);
    SetNameSelectedTextColor(look.blue ? kBlueText : kWhiteText);
    SetNameDisabledTextColor(look.blue ? kBlueDisabled : kWhiteDisabled);
}

void CUpdateInfoListItemUI::SetProgress(int percent)
{
    FindChildren();
    // The value is stored even when the layout has no progress label. For example, 42 is shown as
    // "42%".
    m_nProgress = percent;
    if (m_pProgressText != nullptr) {
        CDuiString text;
        text.Format(L"%d%s", percent, L"%");
        m_pProgressText->SetText(text);
    }
}

void CUpdateInfoListItemUI::SetNewVersionText(LPCTSTR text)
{
    FindChildren();
    if (m_pNewVersion == nullptr) {
        return;
    }
    m_pNewVersion->SetText(text);
    // An empty or null text hides the label, so a row with no offered version shows no blank
    // field.
    m_pNewVersion->SetVisible(text != nullptr && *text != 0);
}

CDuiString CUpdateInfoListItemUI::GetNewVersionText()
{
    FindChildren();
    return m_pNewVersion == nullptr ? CDuiString() : m_pNewVersion->GetText();
}

void CUpdateInfoListItemUI::SetOldVersionText(LPCTSTR text)
{
    FindChildren();
    if (m_pOldVersion != nullptr) {
        m_pOldVersion->SetText(text);
    }
}

void CUpdateInfoListItemUI::SetNameText(LPCTSTR text)
{
    FindChildren();
    if (m_pCheck != nullptr) {
        m_pCheck->SetText(text);
    }
}

bool CUpdateInfoListItemUI::IsChecked()
{
    FindChildren();
    return m_pCheck != nullptr && m_pCheck->IsSelected();
}

void CUpdateInfoListItemUI::SetChecked(bool checked)
{
    FindChildren();
    if (m_pCheck != nullptr) {
        m_pCheck->Selected(checked, true);
    }
}

void CUpdateInfoListItemUI::SetCheckEnabled(bool enabled)
{
    FindChildren();
    if (m_pCheck != nullptr) {
        m_pCheck->SetEnabled(enabled);
    }
}

bool CUpdateInfoListItemUI::IsCheckEnabled()
{
    FindChildren();
    return m_pCheck != nullptr && m_pCheck->IsEnabled();
}

void CUpdateInfoListItemUI::SetStatusText(LPCTSTR textId)
{
    FindChildren();
    if (m_pStatusText != nullptr) {
        m_pStatusText->SetText(textId);
    }
}

void CUpdateInfoListItemUI::ShowProgress(bool show)
{
    FindChildren();
    if (m_pBusy != nullptr) {
        m_pBusy->SetVisible(show);
    }
    if (m_pProgressText != nullptr) {
        m_pProgressText->SetVisible(show);
    }
    SetProgress(0);
}

void CUpdateInfoListItemUI::ShowOkMark(bool show)
{
    FindChildren();
    if (m_pOkMark != nullptr) {
        m_pOkMark->SetVisible(show);
    }
}

void CUpdateInfoListItemUI::SetNameTextColor(UICOLOR color)
{
    FindChildren();
    if (m_pCheck != nullptr) {
        m_pCheck->SetTextColor(color);
        m_pCheck->Invalidate();
    }
}

void CUpdateInfoListItemUI::SetNameSelectedTextColor(UICOLOR color)
{
    FindChildren();
    if (m_pCheck != nullptr) {
        m_pCheck->SetSelectedTextColor(color);
        m_pCheck->Invalidate();
    }
}

void CUpdateInfoListItemUI::SetNameDisabledTextColor(UICOLOR color)
{
    FindChildren();
    if (m_pCheck != nullptr) {
        m_pCheck->SetDisabledTextColor(color);
        m_pCheck->Invalidate();
    }
}

void CUpdateInfoListItemUI::DoEvent(TEventUI& event)
{
    // A right click sends a "menu" notification only when the row's context menu is enabled and it
    // has a manager. The click is never passed to the base class; all other events are.
    if (event.Type == UIEVENT_CONTEXTMENU) {
        if (IsContextMenuUsed() && m_pManager != nullptr) {
            m_pManager->SendNotify(this, DUI_MSGTYPE_MENU, event.wParam, event.lParam);
        }
        return;
    }
    CListContainerElementUI::DoEvent(event);
}

// Over the base background, a hovered row that is not ticked gets a one-pixel frame in the list's
// disabled background colour. This happens only when the list has a hot image set.
void CUpdateInfoListItemUI::DrawItemBk(HDC hDC, const RECT& rcItem)
{
    CListContainerElementUI::DrawItemBk(hDC, rcItem);
    IListOwnerUI* owner = GetOwner();
    if (owner == nullptr || IsChecked() || (m_uButtonState & UISTATE_HOT) == 0) {
        return;
    }
    TListInfoUI* info = owner->GetListInfo();
    if (info != nullptr && !info->sHotImage.IsEmpty()) {
        CRenderEngine::DrawRect(hDC, rcItem, 1, info->dwDisabledBkColor);
    }
}
