// The SetupAPI and HID class driver subset (SetupDi*, HidD_*) the system calls, spelled as its
// callers spell it. Device interfaces are the top-level collections of the HID interfaces that
// the backend (hidraw or the simulator, see backend.h) finds; paths are described in
// device_path.h. Failures return FALSE (or INVALID_HANDLE_VALUE) with the reason in
// GetLastError() and, in words, in hid::LastErrorText (hid.h).
#pragma once

#include "platform/hid/hidpi.h"
#include "platform/win32/errors.h"
#include "platform/win32/wintypes.h"

#ifndef GUID_DEFINED
#define GUID_DEFINED
struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
#endif
typedef GUID* LPGUID;
typedef const GUID* LPCGUID;
inline bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}

typedef PVOID HDEVINFO;
typedef const wchar_t* PCWSTR;

#define DIGCF_DEFAULT 0x00000001
#define DIGCF_PRESENT 0x00000002
#define DIGCF_ALLCLASSES 0x00000004
#define DIGCF_PROFILE 0x00000008
#define DIGCF_DEVICEINTERFACE 0x00000010

#ifndef ERROR_INVALID_USER_BUFFER
#define ERROR_INVALID_USER_BUFFER 1784L
#endif

struct SP_DEVINFO_DATA {
    DWORD cbSize;
    GUID ClassGuid;
    DWORD DevInst;
    ULONG_PTR Reserved;
};
typedef SP_DEVINFO_DATA* PSP_DEVINFO_DATA;

struct SP_DEVICE_INTERFACE_DATA {
    DWORD cbSize;  // sizeof(SP_DEVICE_INTERFACE_DATA) on entry
    GUID InterfaceClassGuid;
    DWORD Flags;
    ULONG_PTR Reserved;
};
typedef SP_DEVICE_INTERFACE_DATA* PSP_DEVICE_INTERFACE_DATA;

struct SP_DEVICE_INTERFACE_DETAIL_DATA_W {
    DWORD cbSize;  // size of the fixed part on entry: 6 or sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)
    WCHAR DevicePath[1];
};
typedef SP_DEVICE_INTERFACE_DETAIL_DATA_W* PSP_DEVICE_INTERFACE_DETAIL_DATA_W;

// {4D1E55B2-F16F-11CF-88CB-001111000030}
void HidD_GetHidGuid(LPGUID HidGuid);

// A snapshot of the HID device interfaces present now (only the HID interface class with
// DIGCF_DEVICEINTERFACE is known: any other class gives an empty set). INVALID_HANDLE_VALUE
// when the bus cannot be listed. Free with SetupDiDestroyDeviceInfoList. Any thread.
HDEVINFO SetupDiGetClassDevsW(const GUID* ClassGuid, PCWSTR Enumerator, HWND hwndParent,
                              DWORD Flags);
// Interface number MemberIndex of the snapshot; FALSE with ERROR_NO_MORE_ITEMS past the end.
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                 const GUID* InterfaceClassGuid, DWORD MemberIndex,
                                 PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData);
// The interface's path. With no buffer (or one too small) FALSE with ERROR_INSUFFICIENT_BUFFER
// and *RequiredSize set to the bytes needed for the whole record.
BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO DeviceInfoSet,
                                      PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_W DeviceInterfaceDetailData,
                                      DWORD DeviceInterfaceDetailDataSize, PDWORD RequiredSize,
                                      PSP_DEVINFO_DATA DeviceInfoData);
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet);

struct HIDD_ATTRIBUTES {
    ULONG Size;  // sizeof(HIDD_ATTRIBUTES)
    USHORT VendorID;
    USHORT ProductID;
    USHORT VersionNumber;
};
typedef HIDD_ATTRIBUTES* PHIDD_ATTRIBUTES;

// All HidD_* calls take a handle from CreateFileW on a device interface path. The attribute
// and preparsed-data calls work on a handle opened with access 0; the report calls need the
// device opened for reading or writing. Report buffers start with the report id byte (0 for a
// device without report ids) and must hold that report's whole length as HIDP_CAPS gives it.
BOOLEAN HidD_GetAttributes(HANDLE HidDeviceObject, PHIDD_ATTRIBUTES Attributes);
// The collection's preparsed data; the caller frees it with HidD_FreePreparsedData.
BOOLEAN HidD_GetPreparsedData(HANDLE HidDeviceObject, PHIDP_PREPARSED_DATA* PreparsedData);
BOOLEAN HidD_FreePreparsedData(PHIDP_PREPARSED_DATA PreparsedData);
// Feature reports over the control pipe (hidraw HIDIOCSFEATURE / HIDIOCGFEATURE). For
// HidD_GetFeature the caller sets byte 0 to the report id; the rest is filled.
BOOLEAN HidD_SetFeature(HANDLE HidDeviceObject, PVOID ReportBuffer, ULONG ReportBufferLength);
BOOLEAN HidD_GetFeature(HANDLE HidDeviceObject, PVOID ReportBuffer, ULONG ReportBufferLength);
// An output report over the control pipe rather than the interrupt OUT endpoint.
BOOLEAN HidD_SetOutputReport(HANDLE HidDeviceObject, PVOID ReportBuffer,
                             ULONG ReportBufferLength);
// Asks the device for an input report now (control pipe); byte 0 = report id on entry.
BOOLEAN HidD_GetInputReport(HANDLE HidDeviceObject, PVOID ReportBuffer,
                            ULONG ReportBufferLength);
// The USB product and serial strings, zero-terminated wide text (BufferLength in bytes).
BOOLEAN HidD_GetProductString(HANDLE HidDeviceObject, PVOID Buffer, ULONG BufferLength);
BOOLEAN HidD_GetSerialNumberString(HANDLE HidDeviceObject, PVOID Buffer, ULONG BufferLength);
