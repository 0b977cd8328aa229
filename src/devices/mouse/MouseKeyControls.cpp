#include <iterator>

#include "devices/KeyTexts.h"
#include "devices/mouse/JunovaMouseDevice.h"
#include "panels/DeviceKeyButton.h"
#include "panels/KeySetControl.h"
#include "platform/dui/UIList.h"

namespace {

struct LabelRow {
    std::uint8_t kind;
    std::uint8_t p1;
    const wchar_t* id;
};

// The device-function labels the mouse looks up itself (smart key, close, DPI shift, window).
constexpr LabelRow kDeviceLabels[] = {
    {0xA0, 0x02, L"mouse_key_smart_key"},
    {0xA0, 0x00, L"close_text"},
    {0x16, 0x00, L"mouse_key_DPI_shift"},
    {0x23, 0x00, L"show_window"},
};

// The device's own shortcut functions (kind 0x22, p1 0): p2 picks the shortcut.
constexpr const wchar_t* kDeviceShortcuts[] = {L"custem_open", L"custem_new",   L"custem_undo",
                                                L"custem_save", L"custem_copy",  L"custem_cut",
                                                L"custem_paste", L"custem_find", L"custem_select_all"};

keytext::KeyText IdText(const wchar_t* id)
{
    keytext::KeyText text;
    text.kind = keytext::KeyText::Kind::Ids;
    text.ids.emplace_back(id);
    return text;
}

keytext::KeyText MouseKeyText(const KeyAssignment& key, const std::vector<CDuiString>& macroNames)
{
    switch (key.kind) {
    case 0x16:
        return IdText(L"mouse_key_DPI_shift");
    case 0x22:
        if (key.p1 == 0 && key.p2 < std::size(kDeviceShortcuts))
            return IdText(kDeviceShortcuts[key.p2]);
        return {};
    case 0x23:
        if (key.p1 == 0 && key.p2 == 0)
            return IdText(L"show_window");
        return {};
    case 0xA0:
        for (const LabelRow& row : kDeviceLabels)
            if (row.kind == key.kind && row.p1 == key.p1)
                return IdText(row.id);
        return keytext::Describe(key, macroNames);
    case 0x72:
        if (key.p1 < 4) {
            static const wchar_t* const guns[] = {L"gun_1_txt", L"gun_2_txt", L"gun_3_txt", L"gun_4_txt"};
            return IdText(guns[key.p1]);
        }
        return {};
    case 0xD0: {
        keytext::KeyText text;
        text.kind = keytext::KeyText::Kind::Literal;
        text.literal = L"关闭";
        return text;
    }
    default:
        return keytext::Describe(key, macroNames);
    }
}

}  // namespace

void CJunovaMouseDevice::UpdateKeyTexts()
{
    auto* list = dynamic_cast<CListUI*>(Control(L"device_setkeyinfo_list"));
    if (list)
        list->RemoveAll();
    const std::vector<KeyInfo> keys = m_keys;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const keytext::KeyText text = MouseKeyText(keys[i].current, m_macroNames);
        if (text.kind == keytext::KeyText::Kind::Keep)
            continue;
        const std::wstring shown =
            keytext::Compose(text, [this](const std::wstring& id) { return std::wstring(Translate(id.c_str()).GetData()); });
        if (text.kind == keytext::KeyText::Kind::Ids && shown.empty())
            continue;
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
    if (key < 0 || key >= static_cast<int>(m_keys.size()))
        return;
    for (std::size_t i = 0; i < m_keyButtons.size() && i < m_keys.size(); ++i) {
        CDeviceKeyButtonUI* button = m_keyButtons[i];
        if (!button)
            continue;
        const bool differs = !(m_keys[i].current == m_keys[i].defaults);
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
    m_profile.SetKeyAssignment(m_keys);
}

void CJunovaMouseDevice::SetProfileKeyList(std::vector<KeyInfo> keys)
{
    m_otherKeys = keys;
    m_profile.SetOtherKeyAssignment(std::move(keys));
}
