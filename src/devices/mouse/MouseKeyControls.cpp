/*
 * Keeps the key-assignment controls in step with m_keys. UpdateKeyTexts rebuilds the key info list
 * from the key descriptions and then refreshes the logo tooltip. SelectKey and MarkChangedKeys set
 * each button's marks by comparing a key's current assignment with its defaults. The setters store
 * a member copy and push the same keys into the profile.
 */
#include "devices/KeyTexts.h"
#include "devices/mouse/JunovaMouseDevice.h"
#include "panels/DeviceKeyButton.h"
#include "panels/KeySetControl.h"
#include "platform/dui/UIList.h"

void CJunovaMouseDevice::UpdateKeyTexts()
{
    auto* list = dynamic_cast<CListUI*>(Control(L"device_setkeyinfo_list"));
    // The list is emptied first, so AddKeyInfoRow recreates placeholder rows up to each key's
    // index.
    if (list)
        list->RemoveAll();
    const std::vector<KeyInfo> keys = m_keys;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const keytext::KeyText text =
            keytext::Describe(keys[i].current, m_macroNames, keytext::Table::Mouse);
        // Keys described as Keep get no row, as do Ids texts whose translation comes out empty.
        if (text.kind == keytext::KeyText::Kind::Keep)
            continue;
        const std::wstring shown =
            keytext::Compose(text, [this](const std::wstring& id) { return std::wstring(Translate(id.c_str()).GetData()); });
        if (text.kind == keytext::KeyText::Kind::Ids && shown.empty())
            continue;
        // The key's index in m_keys is passed as its row number, so rows keep their positions when
        // earlier keys are skipped.
        AddKeyInfoRow(static_cast<int>(i), shown.c_str());
    }
    UpdateLogoTooltip();
    if (list) {
        list->SetVisible(true);
        list->Invalidate();
    }
}

void CJunovaMouseDevice::SelectKey(int key)
{
    CJunovaUSBDevice::SelectKey(key);
    if (m_pKeyPanel)
        m_pKeyPanel->SetPanelVisible(true);
    // With an out-of-range key the panel is still shown, but no button marks change and no key
    // info is set.
    if (key < 0 || key >= static_cast<int>(m_keys.size()))
        return;
    for (std::size_t i = 0; i < m_keyButtons.size() && i < m_keys.size(); ++i) {
        CDeviceKeyButtonUI* button = m_keyButtons[i];
        if (!button)
            continue;
        const bool differs = !(m_keys[i].current == m_keys[i].defaults);
        // A button without the third mark gets the edit mark only when it is the selected key. A
        // button with it loses its marks once its key is back at the default.
        if (!button->GetThirdMark()) {
            if (static_cast<int>(i) == key) {
                button->SetSetImageHidden(0);
                button->SetEditMark(1);
            }
        } else if (!differs) {
            button->SetSetImageHidden(1);
            button->SetEditMark(0);
        }
    }
    if (m_pKeyPanel)
        m_pKeyPanel->SetKeyInfo(m_keys[static_cast<std::size_t>(key)]);
}

void CJunovaMouseDevice::MarkChangedKeys()
{
    for (std::size_t i = 0; i < m_keyButtons.size(); ++i) {
        CDeviceKeyButtonUI* button = m_keyButtons[i];
        if (!button)
            continue;
        // Buttons past the end of m_keys count as unchanged and are hidden.
        const bool differs = i < m_keys.size() && !(m_keys[i].current == m_keys[i].defaults);
        button->SetSetImageHidden(differs ? 0 : 1);
        button->SetUnsetImageHidden(1);
        button->SetEditMark(0);
    }
}

void CJunovaMouseDevice::ResetKeyButtons()
{
    for (CDeviceKeyButtonUI* button : m_keyButtons)
        if (button)
            button->SetSetImageHidden(1);
}

void CJunovaMouseDevice::SetKeyAssignments(std::vector<KeyInfo> keys)
{
    m_keys = keys;
    m_profile.SetKeyAssignment(std::move(keys));
}

void CJunovaMouseDevice::SetSelectedKeyAssignment(KeyInfo info)
{
    const int key = GetSelectedKey();
    if (key < 0 || key >= static_cast<int>(m_keys.size()))
        return;
    m_keys[static_cast<std::size_t>(key)] = info;
    // The whole key list is sent again, not only the changed key.
    m_profile.SetKeyAssignment(m_keys);
}

void CJunovaMouseDevice::SetProfileKeyList(std::vector<KeyInfo> keys)
{
    m_otherKeys = keys;
    m_profile.SetOtherKeyAssignment(std::move(keys));
}
