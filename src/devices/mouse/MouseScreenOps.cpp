// The screen operations the page itself needs on open and refresh: screen mode, frame count and
// interval, clock and the screen's language.
#include <cwchar>

#include "devices/mouse/JunovaMouseDevice.h"
#include "devices/mouse/MouseScreenOps.h"
#include "platform/dui/UICombo.h"
#include "platform/dui/UIEdit.h"
#include "platform/win32/localtime.h"
#include "platform/win32/registry.h"

void CJunovaMouseDevice::SetScreenMode(int item)
{
    auto* combo = dynamic_cast<CComboUI*>(Control(L"Screen_mode_combo_Select"));
    if (!combo)
        return;
    combo->SelectItem(item, false, false);
    // Both screen layouts are enabled for every item except 0.
    for (const wchar_t* name : {L"Screen_Layout_1", L"Screen_Layout_2"})
        if (CControlUI* layout = Control(name))
            layout->SetEnabled(item != 0);
}

void CJunovaMouseDevice::SetFrameCountLabel(int count)
{
    if (CControlUI* label = Control(L"frame_count_label"))
        label->SetText(std::to_wstring(count).c_str());
}

int CJunovaMouseDevice::GetFrameInterval()
{
    CControlUI* edit = Control(L"frame_interval_time_edit");
    // A missing edit gives 100, and so does an empty one.
    if (!edit)
        return 100;
    std::wstring text = edit->GetText().GetData();
    if (text.empty())
        text = L"100";
    long value = 0;
    // Only the leading digits count, capped at 65535 while parsing, and the result is at least 60.
    // For example, "250ms" gives 250, "99999" gives 65535, and "abc" gives 0, raised to 60.
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            break;
        value = std::min(value * 10 + (c - L'0'), 65535L);
    }
    return std::max(static_cast<int>(value), 60);
}

void CJunovaMouseDevice::SetFrameInterval(int ms)
{
    // The member, the profile and the saved file are updated before the edit shows the value.
    m_frameInterval = ms;
    m_profile.SetFrameIntervalTime(ms);
    SaveProfile();
    if (CControlUI* edit = Control(L"frame_interval_time_edit"))
        edit->SetText(std::to_wstring(ms).c_str());
}

void CJunovaMouseDevice::UpdateClockLabel()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    wchar_t text[16];
    // Formats the time as HH:MM, for example 09:05.
    std::swprintf(text, 16, L"%02u:%02u", static_cast<unsigned>(now.wHour), static_cast<unsigned>(now.wMinute));
    DebugOutput(text);
    if (CControlUI* label = Control(L"localtime_label"))
        label->SetText(text);
}

void CJunovaMouseDevice::SendClock()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    const BYTE data[2] = {static_cast<BYTE>(now.wHour), static_cast<BYTE>(now.wMinute)};
    // When the transport is closed, the clock is not sent and nothing reports it.
    if (m_transport.IsOpen())
        m_transport.WriteBlock37(data, 2);
}

void CJunovaMouseDevice::SetDeviceLanguage(int index)
{
    m_screenLanguage = index;
    // The language is written into byte 11 of the screen image before the settings write.
    m_commands.ScreenImage()[11] = static_cast<std::uint8_t>(index);
    WriteSettings(0, 0, 1, 0, 0);
}

int CJunovaMouseDevice::GetLanguageIndex()
{
    HKEY key = nullptr;
    // Returns 0 when the key cannot be opened, the value is missing, or the value is not
    // DWORD-sized.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Dodaruvuri", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    DWORD language = 0;
    DWORD size = sizeof language;
    DWORD type = 0;
    const bool found = RegQueryValueExW(key, L"LANGUAGE", nullptr, &type, reinterpret_cast<LPBYTE>(&language), &size) ==
                           ERROR_SUCCESS &&
                       size == sizeof language;
    RegCloseKey(key);
    if (!found)
        return 0;
    // The registry value is matched against the Language.config entries, and the entry's position
    // is returned.
    return mouse::LanguagePosition(m_jsonHelper.LoadJsonFile((GetDefaultDataFolder() + L"Language.config").GetData()),
                                   language);
}

namespace mouse {

int LanguagePosition(const Json::Value& config, long long languageId)
{
    // Position 0 is returned both for a match at the first entry and for a missing or malformed
    // list.
    if (!config.isObject() || !config["Language"].isArray())
        return 0;
    const Json::Value& list = config["Language"];
    // The first entry whose Language_ID is an integer equal to the id wins. For example, with IDs
    // 7 and 9, id 9 gives 1.
    for (Json::ArrayIndex i = 0; i < list.size(); ++i)
        if (list[i].isObject() && list[i]["Language_ID"].isInt64() && list[i]["Language_ID"].asInt64() == languageId)
            return static_cast<int>(i);
    return 0;
}

}  // namespace mouse
