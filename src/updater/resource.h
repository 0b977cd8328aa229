// Resource ids of the updater.
#pragma once

// IDC_STATIC as -1 follows the MFC convention for dialog controls, such as labels, that the code
// never looks up by id.
#define IDM_ABOUTBOX 0x0010
#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_FLINTREL_DIALOG 102
#define IDR_MAINFRAME 128
#define IDI_FLINTREL 139
#define IDR_FIRMWARE_BIN 144
#define IDC_START_UPGRADE 1000
#define IDC_CLEAR 1001
#define IDC_UPGRADE_PROGRESS 1002
#define IDC_LOG 1006
#define IDC_STATIC (-1)
