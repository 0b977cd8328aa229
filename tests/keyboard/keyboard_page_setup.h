// The keyboard page as the main window configures it after building it from its shipped skin.
#pragma once

#include "devices/keyboard/JunovaKeyboardDevice.h"

namespace keyboard_test {

// What the main window hands a new keyboard page before binding it.
inline void HandAsMainWindow(CJunovaKeyboardDevice& page)
{
    page.SetDisplayName(L"XML\\DeviceXml\\keyboarddevice.xml");
    page.SetConfigFileName(L"pelmo_light");
    page.SetModelName(L"keyboard");
    page.SetKeyCount(keyboard::kLedCount);
    page.SetLedCount(keyboard::kLedCount);
    page.SetDefaultLightIndex(0);
}

}  // namespace keyboard_test
