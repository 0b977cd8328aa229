#include "shell/PageKinds.h"

#include "devices/keyboard/JunovaKeyboardDevice.h"

namespace shell {

void OpenPageSync(CJunovaUSBDevice* page, int kind, const CDuiString& path)
{
    if (auto* keyboard = dynamic_cast<CJunovaKeyboardDevice*>(page)) keyboard->OpenSyncChannel(path, kind);
}

void ReopenPageSync(CJunovaUSBDevice* page, int kind, const CDuiString& path)
{
    // The keyboard's open closes a channel that is already open first.
    if (auto* keyboard = dynamic_cast<CJunovaKeyboardDevice*>(page)) keyboard->OpenSyncChannel(path, kind);
}

void ClosePageSync(CJunovaUSBDevice* page, int kind)
{
    if (auto* keyboard = dynamic_cast<CJunovaKeyboardDevice*>(page)) keyboard->CloseSyncChannel(kind);
}

void SetPageLogoLed(CJunovaUSBDevice*, int) {}

}  // namespace shell
