#include "devices/mousepad/JunovaMousePadDevice.h"

#include <cwchar>

CJunovaMousePadDevice::CJunovaMousePadDevice()
    : CPeripheralPage(3, {lightblock::kBytes, 64}, padlight::CPadLightLoop::Kind::Pad)
{
}

CControlUI* CJunovaMousePadDevice::CreateControl() { return new CJunovaMousePadDevice; }

LPCTSTR CJunovaMousePadDevice::GetClass() const { return L"JunovaMousePadDevice"; }

LPVOID CJunovaMousePadDevice::GetInterface(LPCTSTR pstrName)
{
    if (pstrName && std::wcscmp(pstrName, L"JunovaMousePadDevice") == 0) return this;
    return CJunovaUSBDevice::GetInterface(pstrName);
}

void CJunovaMousePadDevice::OnDeviceOpened()
{
    ReadDeviceInfo();
    // The device's own bytes of the block are known before the profile's light goes over them.
    ReadDeviceSettings(nullptr);
    LoadProfile();
    // A settings write the pad did not take is still owed: the profile's light goes to it now.
    if (SettingsWriteOwedAtOpening()) {
        WriteSettings(0, 0, 1, 0, 0);
        TellOwedWriteRefused();
    }
    RefreshControls();
    StartLightThread();
}

int CJunovaMousePadDevice::ReadDeviceInfo()
{
    if (!m_transport.IsOpen()) return kCmdNoReply;
    int first = m_transport.SendCommand01();
    const int info = m_transport.ReadBlock03(m_deviceInfo);
    if (first == kCmdSuccess) first = info;
    const int close = m_transport.SendCommand02(0);
    return first == kCmdSuccess ? close : first;
}
