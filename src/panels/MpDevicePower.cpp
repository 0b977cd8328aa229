/*
 * Shows a device's battery and link state from a block of status bytes. UpdatePower copies up to
 * kStatusBytes bytes into a zeroed buffer and finds the named children once, caching them in
 * m_pChild. It then sets the percentage, progress bar, charge image, link image (kinds 1 and 2),
 * phone image (kind 3) and five bars. The kind comes from SetDeviceKind, so that call must come
 * before an update for the kind-specific parts to show.
 */
#include "panels/MpDevicePower.h"

#include <algorithm>
#include <cstring>

#include "panels/PanelControls.h"
#include "platform/dui/UIProgress.h"

namespace {

// Names in the order of the index enum in the header: kChildNames[i] is looked up into
// m_pChild[i], so reordering one without the other swaps controls.
const wchar_t* const kChildNames[] = {
    L"device_power_value",     L"device_wuxian_logo",          L"device_wuxian_logo_text",
    L"device_Power_progress",  L"device_power_status",         L"device_powering_status",
    L"device_powering_status_text", L"device_phone_type",      L"device_power_Layout",
};

}  // namespace

CORVANE_PANEL_CREATOR(CMpDevicePowerUI)

CMpDevicePowerUI::CMpDevicePowerUI() = default;

CControlUI* CMpDevicePowerUI::CreateControl() { return new CMpDevicePowerUI(); }

LPCTSTR CMpDevicePowerUI::GetClass() const { return L"MpDevicePower"; }

bool CMpDevicePowerUI::Activate() {
    if (!CHorizontalLayoutUI::Activate()) return false;
    if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_SELECTCHANGED);
    return true;
}

void CMpDevicePowerUI::SetDeviceKind(int kind, int second) {
    m_nKind = kind;
    m_nSecond = second;
}

void CMpDevicePowerUI::ShowPowerLayout(int show) {
    if (!m_pChild[kLayout]) m_pChild[kLayout] = FindSubControl(kChildNames[kLayout]);
    if (m_pChild[kLayout]) m_pChild[kLayout]->SetVisible(show != 0);
}

void CMpDevicePowerUI::SetBkImageIfChanged(CControlUI* c, LPCTSTR image) {
    if (CDuiString(c->GetBkImage()) == image) return;
    c->SetBkImage(image);
}

void CMpDevicePowerUI::UpdatePower(const BYTE* status, int length) {
    // Bytes not supplied stay zero: a 4-byte status leaves byte 5 at 0, which the phone lookup
    // shows as no device.
    BYTE s[kStatusBytes] = {};
    if (status && length > 0) std::memcpy(s, status, static_cast<size_t>(std::min(length, kStatusBytes)));
    for (int i = 0; i < kLayout; ++i) {
        if (!m_pChild[i]) m_pChild[i] = FindSubControl(kChildNames[i]);
        // Lookup repeats on each call until all eight are cached; one absent child stops the
        // update before anything is painted.
        if (!m_pChild[i]) return;
    }
    const int level = s[0];
    auto* progress = static_cast<CProgressUI*>(m_pChild[kProgress]->GetInterface(DUI_CTR_PROGRESS));
    if (progress && progress->GetValue() != level) progress->SetValue(level);
    CDuiString text;
    text.Format(L"%d%s", level, L"%");
    m_pChild[kValue]->SetText(text);

    if (m_nKind == 1 || m_nKind == 2)
        SetBkImageIfChanged(m_pChild[kLinkLogo], s[3] ? L"file='power/WiFi_down.png'" : L"file='power/WiFi.png'");

    // Charge states 0 to 2 hide the progress bar; 1 shows the charging image, 0 and 2 the charged
    // one.
    if (s[1] <= 2) {
        m_pChild[kProgress]->SetVisible(false);
        SetBkImageIfChanged(m_pChild[kStatus], s[1] == 1 ? L"file='power/powering.png'" : L"file='power/powered.png'");
    }

    if (m_nKind == 3) {
        static const wchar_t* const kPhones[4] = {L"Phone_type_no_device", L"Phone_type_iphone", L"Phone_type_samsung",
                                                  L"Phone_type_other"};
        const wchar_t* phone = kPhones[s[5] >= 1 && s[5] <= 3 ? s[5] : 0];
        m_pChild[kPhone]->SetToolTip(phone);
        SetBkImageIfChanged(m_pChild[kPhone], (CDuiString(L"file='power/") + phone + L".png'").GetData());
    }

    // Each bar stands for 20 percent, rounded up: level 45 gives (45+19)/20 = 3 bars, 100 gives 5,
    // 1 gives 1; 0 or above 100 gives none.
    const int bars = level == 0 ? 0 : level <= 100 ? (level + 19) / 20 : 0;
    const wchar_t* barImage = s[1] == 1 ? L"file='power/powering_value.png'" : L"file='power/power_value.png'";
    for (int i = 0; i < 5; ++i) {
        CDuiString name;
        name.Format(L"%s%d", L"device_power_value_", i);
        CControlUI* bar = FindSubControl(name);
        if (!bar) continue;
        SetBkImageIfChanged(bar, barImage);
        bar->SetVisible(i < bars);
    }
}
