/*
 * Fills key and logo tooltips and the key info list. Translate sets a name on the "text_test"
 * label and reads it back, falling back to the resource manager and then to the id itself.
 * AddKeyInfoRow copies a key button's translated name and function text into its tooltip and into
 * a list row at the key's index. UpdateLogoTooltip builds the logo's text from the current light
 * mode.
 */
#include "devices/mouse/JunovaMouseDevice.h"
#include "panels/DeviceKeyButton.h"
#include "platform/dui/UILabel.h"
#include "platform/dui/UIList.h"
#include "platform/dui/UIResourceManager.h"

CDuiString CJunovaMouseDevice::Translate(const wchar_t* id)
{
    if (CControlUI* label = Control(L"text_test")) {
        label->SetText(id);
        // The result is whatever text the label holds after being set to the id.
        return label->GetText();
    }
    // Without the label the resources are asked directly.
    LPCTSTR text = CResourceManager::GetInstance()->GetText(id);
    // When the resource manager has no text for the id, the id itself is returned.
    return text ? CDuiString(text) : CDuiString(id);
}

void CJunovaMouseDevice::AddKeyInfoRow(int key, const CDuiString& text)
{
    // Rows exist only for the eleven named keys.
    if (key < 0 || key >= mouse::kKeyCount || key >= static_cast<int>(m_keyButtons.size()))
        return;
    CDeviceKeyButtonUI* button = m_keyButtons[static_cast<std::size_t>(key)];
    if (!button)
        return;
    const std::wstring nameId = Utf8ToDuiString(mouse::MouseKeyButtons[static_cast<std::size_t>(key)].nameId).GetData();
    button->SetUserToolTitle(Translate(nameId.c_str()).GetData());
    button->SetUserToolText(text.GetData());
    auto* list = dynamic_cast<CListUI*>(Control(L"device_setkeyinfo_list"));
    if (!list)
        return;
    // Hidden, disabled placeholder rows are added until the row at `key` exists. For example, an
    // empty list and key 3 get four rows, and only row 3 is filled and shown.
    while (list->GetCount() <= key) {
        auto* row = new CListContainerElementUI;
        row->SetFixedHeight(25);
        auto* name = new CLabelUI;
        name->SetFixedWidth(200);
        name->SetTextColor(0xFFFFFFFF);
        auto* function = new CLabelUI;
        function->SetFixedWidth(180);
        function->SetTextColor(0xFF0099FF);
        function->SetTextStyle(function->GetTextStyle() | DT_END_ELLIPSIS);
        row->Add(name);
        row->Add(function);
        row->SetVisible(false);
        row->SetEnabled(false);
        list->Add(row);
    }
    auto* row = dynamic_cast<CListContainerElementUI*>(list->GetItemAt(key));
    // A row that is not a container with at least the name and function labels is left alone.
    if (!row || row->GetCount() < 2)
        return;
    row->GetItemAt(0)->SetText(button->GetUserToolTitle().GetData());
    row->GetItemAt(1)->SetText(button->GetUserToolText().GetData());
    // The button's own visibility: the row must not vanish because the key picture is behind
    // another tab or the page behind another device's when the list is rebuilt.
    const auto at = static_cast<std::size_t>(key);
    row->SetVisible(at < m_keyButtonShown.size() ? m_keyButtonShown[at] : button->IsVisible());
    row->SetEnabled(true);
}

void CJunovaMouseDevice::UpdateLogoTooltip()
{
    if (!m_pLogoControl)
        return;
    m_pLogoControl->SetUserToolTitle(L"Logo");
    CDuiString text = Translate(L"Light_Set");
    text += L"\n";
    text += Translate(L"Overall_Light_Set");
    const int mode = m_light.GetLightSetting().info.SelectItem;
    // Modes up to 11 use the translated built-in names. Higher modes use the user names
    // untranslated, offset by 12, so mode 14 reads m_userLightNames[2]. A mode with no name leaves
    // the text without one.
    if (mode <= 11) {
        if (mode < static_cast<int>(m_lightModeNames.size()))
            text += Translate(m_lightModeNames[static_cast<std::size_t>(mode)].GetData());
    } else if (mode - 12 < static_cast<int>(m_userLightNames.size())) {
        text += m_userLightNames[static_cast<std::size_t>(mode - 12)];
    }
    m_pLogoControl->SetUserToolText(text.GetData());
}
