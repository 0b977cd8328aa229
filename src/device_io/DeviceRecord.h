// One HID interface of a supported device: its bus identifiers, what the program makes of it,
// whether the scan has claimed it, its path, and its partner record (cable vs receiver).
#pragma once

#include "platform/dui/CDuiString.h"
#include "platform/win32/wintypes.h"

struct DeviceRecord {
    WORD VendorId = 0;
    WORD ProductId = 0;
    WORD InterfaceNumber = 0;  // the "&mi_" number of the path
    WORD CollectionNumber = 0; // the "&col" number of the path
    // 1 keyboard on cable, 9 keyboard through the receiver, 2 mouse on cable,
    // 6 mouse through the receiver, 3 mouse pad, 7 headset.
    WORD DeviceKind = 0;
    WORD SubKind = 0;
    WORD Present = 0; // 1 while connected and claimed by the scan
    WORD UsagePage = 0;
    WORD Usage = 0;
    WORD HasPartner = 0;
    WORD PartnerIndex = 0;
    CDuiString DevicePath; // empty while not present

    DeviceRecord() = default;
    DeviceRecord(const DeviceRecord&) = default;
    DeviceRecord(DeviceRecord&&) noexcept = default;
    DeviceRecord& operator=(const DeviceRecord&) = default;
    DeviceRecord& operator=(DeviceRecord&&) noexcept = default;
    // Destroys the path with the record.
    ~DeviceRecord() = default;

    // Identity only: Present, the partner fields and the path are not compared, so a claimed
    // record equals its twin in the static match table.
    bool operator==(const DeviceRecord& other) const;
};

// The hexadecimal number after the marker "vid_", "pid_", "&mi_" or "&col" in a device path
// (first occurrence, any case, leading white space skipped), as its low 16 bits. 0 when the
// marker or the number is missing, or the path is null.
WORD ParseVid(const wchar_t* path);
WORD ParsePid(const wchar_t* path);
WORD ParseInterfaceNumber(const wchar_t* path);
WORD ParseCollectionNumber(const wchar_t* path);
