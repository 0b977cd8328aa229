// Key assignment handlers of the main window: the key panel of the current keyboard or mouse
// page, applied to the page's key list and profile, written on request.
#include "panels/KeySetControl.h"
#include "shell/MainWnd.h"
#include "shell/MainWndHandlers.h"

namespace shell {

using namespace handlers;

void CMainWnd::OnHookSingleKey(WPARAM, const KBDLLHOOKSTRUCT*) {}

}  // namespace shell
