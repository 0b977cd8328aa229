// flintrel: writes the firmware it carries into the mouse's 2.4 GHz receiver.
#include "updater/FlintrelDlg.h"
#include "updater/Resources.h"

CFlintrelApp theApp;

int main()
{
    flintrel::RegisterResources();
    return AfxWinMain();
}
