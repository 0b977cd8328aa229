// Synchronised lighting: one effect computed here and written into the LED lists of every page
// that takes part.
#include "devices/JunovaUSBDevice.h"
#include "panels/LightControl.h"
#include "shell/MainWnd.h"

namespace shell {

void CMainWnd::SetSyncAvailable(int flag)
{
    for (PageList list : {kKeyboardPages, kMousePages, kPadPages, kHeadsetPages}) {
        for (CJunovaUSBDevice* page : Pages(list)) {
            if (CLightControlUI* light = page->GetLightPanel()) light->SetSameModeFlag(flag);
            if (!flag) page->GetCommandTransport().m_bLightHold = FALSE;
        }
    }
}

}  // namespace shell
