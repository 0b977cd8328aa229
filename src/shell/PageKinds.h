// What the binding asks of a page that only its own kind answers: the notification channels
// and the mouse's logo LED. A page of a kind not listed here (the base page) has none.
#pragma once

#include "platform/dui/CDuiString.h"

class CJunovaUSBDevice;

namespace shell {

// kind: the device table entry's kind (2 or 6 mouse, 1 or 9 keyboard, 3 mouse pad, 7 headset).
void OpenPageSync(CJunovaUSBDevice* page, int kind, const CDuiString& path);
void ReopenPageSync(CJunovaUSBDevice* page, int kind, const CDuiString& path);
void ClosePageSync(CJunovaUSBDevice* page, int kind);
void SetPageLogoLed(CJunovaUSBDevice* page, int index);

}  // namespace shell
