/*
 * Routes requests that only some page classes answer to the concrete class by dynamic_cast. Each
 * function checks the page against the classes it knows and calls the one that matches. A null
 * page, or a page of any other class, gets no call. Only the mouse and keyboard take the kind; the
 * pad's and headset's channels take the path alone.
 */
#include "shell/PageKinds.h"

#include "devices/headset/JunovaDO6533Device.h"
#include "devices/keyboard/JunovaKeyboardDevice.h"
#include "devices/mouse/JunovaMouseDevice.h"
#include "devices/mousepad/JunovaMousePadDevice.h"

namespace shell {

void OpenPageSync(CJunovaUSBDevice* page, int kind, const CDuiString& path)
{
    if (auto* mouse = dynamic_cast<CJunovaMouseDevice*>(page)) mouse->OpenSyncChannel(path, kind);
    if (auto* pad = dynamic_cast<CJunovaMousePadDevice*>(page)) pad->OpenSyncChannel(path);
    if (auto* headset = dynamic_cast<CJunovaDO6533Device*>(page)) headset->OpenSyncChannel(path);
    if (auto* keyboard = dynamic_cast<CJunovaKeyboardDevice*>(page)) keyboard->OpenSyncChannel(path, kind);
}

// Only mouse and keyboard pages are reopened; a pad or headset page gets no call here.
void ReopenPageSync(CJunovaUSBDevice* page, int kind, const CDuiString& path)
{
    if (auto* mouse = dynamic_cast<CJunovaMouseDevice*>(page)) mouse->ReopenSyncChannel(path, kind);
    // The keyboard's open closes a channel that is already open first.
    if (auto* keyboard = dynamic_cast<CJunovaKeyboardDevice*>(page)) keyboard->OpenSyncChannel(path, kind);
}

void ClosePageSync(CJunovaUSBDevice* page, int kind)
{
    // The mouse and keyboard close the channel of the given kind, while the pad and headset have
    // one channel each.
    if (auto* mouse = dynamic_cast<CJunovaMouseDevice*>(page)) mouse->CloseSyncChannel(kind);
    if (auto* pad = dynamic_cast<CJunovaMousePadDevice*>(page)) pad->CloseSyncChannel();
    if (auto* headset = dynamic_cast<CJunovaDO6533Device*>(page)) headset->CloseSyncChannel();
    if (auto* keyboard = dynamic_cast<CJunovaKeyboardDevice*>(page)) keyboard->CloseSyncChannel(kind);
}

void SetPageLogoLed(CJunovaUSBDevice* page, int index)
{
    // Other page classes have no logo LED and ignore the index.
    if (auto* mouse = dynamic_cast<CJunovaMouseDevice*>(page)) mouse->SetLogoLedIndex(index);
}

}  // namespace shell
