/*
 * Compares device records by identity and reads the vendor, product, interface and collection
 * numbers out of HID device path strings with one shared case-insensitive search.
 */
#include "device_io/DeviceRecord.h"

#include <cwchar>

#include "platform/win32/text.h"

bool DeviceRecord::operator==(const DeviceRecord& other) const {
    return VendorId == other.VendorId && ProductId == other.ProductId &&
           InterfaceNumber == other.InterfaceNumber && CollectionNumber == other.CollectionNumber &&
           DeviceKind == other.DeviceKind && SubKind == other.SubKind &&
           UsagePage == other.UsagePage && Usage == other.Usage;
}

namespace {

// Finds the first occurrence of the marker regardless of case and reads the hexadecimal digits
// that follow it; a path without the marker gives 0.
WORD ParseHexAfter(const wchar_t* path, const wchar_t* marker) {
    const wchar_t* at = StrStrIW(path, marker);
    if (at == nullptr) {
        return 0;
    }
    DWORD value = 0;
    textconv::ScanHex32(at + std::wcslen(marker), &value);
    // A number wider than 16 bits keeps only its low bits, e.g. 0x12345 gives 0x2345.
    return static_cast<WORD>(value & 0xFFFF);
}

} // namespace

WORD ParseVid(const wchar_t* path) { return ParseHexAfter(path, L"vid_"); }
WORD ParsePid(const wchar_t* path) { return ParseHexAfter(path, L"pid_"); }
WORD ParseInterfaceNumber(const wchar_t* path) { return ParseHexAfter(path, L"&mi_"); }
WORD ParseCollectionNumber(const wchar_t* path) { return ParseHexAfter(path, L"&col"); }
