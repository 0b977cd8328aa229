// The updater's dialog templates and strings.
#include "updater/Resources.h"

#include "platform/mfc/afxwin.h"
#include "updater/resource.h"

namespace flintrel {

void RegisterResources()
{
    // OnInitDialog loads this text; while it is empty, the system menu gets no about entry.
    AfxSetStringResource(IDS_ABOUTBOX, L"关于 Flintrel(&A)...");

    DlgTemplate main;
    // Sizes and positions are in dialog units of the 9-point MS Shell Dlg font.
    main.cx = 207;
    main.cy = 110;
    main.caption = L"DodarUvuri";
    main.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // Both WS_VISIBLE and WS_EX_APPWINDOW are overridden at run time: OnInitDialog hides the
    // dialog and makes it a tool window.
    main.exStyle = WS_EX_APPWINDOW;
    main.fontName = L"MS Shell Dlg";
    main.fontSize = 9;
    // Each item is kind, id, text, x, y, width, height. The progress, log and start ids must match
    // the bindings in DoDataExchange, and the clear id must match OnButtonClicked.
    main.items = {
        {DlgItemKind::GroupBox, IDC_STATIC, L"", 3, 0, 200, 105},
        {DlgItemKind::Static, IDC_STATIC, L"upgrade progress:", 12, 10, 58, 8},
        {DlgItemKind::Progress, IDC_UPGRADE_PROGRESS, L"", 75, 11, 122, 7},
        {DlgItemKind::Edit, IDC_LOG, L"", 9, 21, 189, 56},
        {DlgItemKind::PushButton, IDC_START_UPGRADE, L"start upgrade", 10, 85, 104, 14},
        {DlgItemKind::PushButton, IDC_CLEAR, L"clear", 151, 85, 48, 14},
    };
    AfxSetDialogTemplate(IDD_FLINTREL_DIALOG, main);

    DlgTemplate about;
    about.cx = 170;
    about.cy = 62;
    about.caption = L"关于 Flintrel";
    about.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU;
    about.exStyle = 0;
    about.fontName = L"MS Shell Dlg";
    about.fontSize = 9;
    about.items = {
        {DlgItemKind::Icon, IDC_STATIC, L"", 14, 14, 21, 20},
        {DlgItemKind::Static, IDC_STATIC, L"Flintrel，1.0 版", 42, 14, 114, 8},
        {DlgItemKind::Static, IDC_STATIC, L"", 42, 26, 114, 8},
        {DlgItemKind::DefPushButton, IDOK, L"确定", 113, 41, 50, 14},
    };
    AfxSetDialogTemplate(IDD_ABOUTBOX, about);
}

}  // namespace flintrel
