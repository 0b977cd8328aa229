// The HID parser subset (HidP_*) the system calls, spelled as its callers spell it, over our
// own report descriptor parser. Preparsed data comes from HidD_GetPreparsedData (hidsdi.h) and
// describes one top-level collection.
//
// Report buffers are in the Windows view: byte 0 is the report id (0 for a device without
// report ids), the report's data follows. Functions return an NTSTATUS-style HIDP_STATUS_*
// code; none of them touches a device or blocks, and all may be called from any thread.
#pragma once

#include "platform/win32/wintypes.h"

typedef LONG NTSTATUS;
typedef USHORT USAGE;
typedef USAGE* PUSAGE;
typedef UCHAR BOOLEAN;
typedef char* PCHAR;
typedef DWORD* PDWORD;
typedef USHORT* PUSHORT;
typedef ULONG* PULONG;
typedef LONG* PLONG;

struct HidpPreparsedData;  // opaque: one parsed top-level collection
typedef HidpPreparsedData* PHIDP_PREPARSED_DATA;

typedef enum _HIDP_REPORT_TYPE { HidP_Input = 0, HidP_Output = 1, HidP_Feature = 2 } HIDP_REPORT_TYPE;

#define HIDP_STATUS_SUCCESS                 (static_cast<NTSTATUS>(0x00110000))
#define HIDP_STATUS_NULL                    (static_cast<NTSTATUS>(0x80110001))
#define HIDP_STATUS_INVALID_PREPARSED_DATA  (static_cast<NTSTATUS>(0xC0110001))
#define HIDP_STATUS_INVALID_REPORT_TYPE     (static_cast<NTSTATUS>(0xC0110002))
#define HIDP_STATUS_INVALID_REPORT_LENGTH   (static_cast<NTSTATUS>(0xC0110003))
#define HIDP_STATUS_USAGE_NOT_FOUND         (static_cast<NTSTATUS>(0xC0110004))
#define HIDP_STATUS_VALUE_OUT_OF_RANGE      (static_cast<NTSTATUS>(0xC0110005))
#define HIDP_STATUS_BAD_LOG_PHY_VALUES      (static_cast<NTSTATUS>(0xC0110006))
#define HIDP_STATUS_BUFFER_TOO_SMALL        (static_cast<NTSTATUS>(0xC0110007))
#define HIDP_STATUS_INTERNAL_ERROR          (static_cast<NTSTATUS>(0xC0110008))
#define HIDP_STATUS_INCOMPATIBLE_REPORT_ID  (static_cast<NTSTATUS>(0xC011000A))
#define HIDP_STATUS_IS_VALUE_ARRAY          (static_cast<NTSTATUS>(0xC011000C))
#define HIDP_STATUS_REPORT_DOES_NOT_EXIST   (static_cast<NTSTATUS>(0xC0110010))
#define HIDP_STATUS_NOT_IMPLEMENTED         (static_cast<NTSTATUS>(0xC0110020))

struct HIDP_CAPS {
    USAGE Usage;
    USAGE UsagePage;
    USHORT InputReportByteLength;   // report id byte included; 0 when there is no such report
    USHORT OutputReportByteLength;
    USHORT FeatureReportByteLength;
    USHORT Reserved[17];
    USHORT NumberLinkCollectionNodes;
    USHORT NumberInputButtonCaps;
    USHORT NumberInputValueCaps;
    USHORT NumberInputDataIndices;
    USHORT NumberOutputButtonCaps;
    USHORT NumberOutputValueCaps;
    USHORT NumberOutputDataIndices;
    USHORT NumberFeatureButtonCaps;
    USHORT NumberFeatureValueCaps;
    USHORT NumberFeatureDataIndices;
};
typedef HIDP_CAPS* PHIDP_CAPS;

struct HIDP_CAPS_RANGE {
    USAGE UsageMin, UsageMax;
    USHORT StringMin, StringMax;
    USHORT DesignatorMin, DesignatorMax;
    USHORT DataIndexMin, DataIndexMax;
};
struct HIDP_CAPS_NOT_RANGE {
    USAGE Usage, Reserved1;
    USHORT StringIndex, Reserved2;
    USHORT DesignatorIndex, Reserved3;
    USHORT DataIndex, Reserved4;
};

struct HIDP_BUTTON_CAPS {
    USAGE UsagePage;
    UCHAR ReportID;
    BOOLEAN IsAlias;
    USHORT BitField;  // the main item's flags
    USHORT LinkCollection;
    USAGE LinkUsage;
    USAGE LinkUsagePage;
    BOOLEAN IsRange;
    BOOLEAN IsStringRange;
    BOOLEAN IsDesignatorRange;
    BOOLEAN IsAbsolute;
    USHORT ReportCount;
    USHORT Reserved2;
    ULONG Reserved[9];
    union {
        HIDP_CAPS_RANGE Range;
        HIDP_CAPS_NOT_RANGE NotRange;
    };
};
typedef HIDP_BUTTON_CAPS* PHIDP_BUTTON_CAPS;

struct HIDP_VALUE_CAPS {
    USAGE UsagePage;
    UCHAR ReportID;
    BOOLEAN IsAlias;
    USHORT BitField;
    USHORT LinkCollection;
    USAGE LinkUsage;
    USAGE LinkUsagePage;
    BOOLEAN IsRange;
    BOOLEAN IsStringRange;
    BOOLEAN IsDesignatorRange;
    BOOLEAN IsAbsolute;
    BOOLEAN HasNull;
    UCHAR Reserved;
    USHORT BitSize;
    USHORT ReportCount;
    USHORT Reserved2[5];
    ULONG UnitsExp;
    ULONG Units;
    LONG LogicalMin, LogicalMax;
    LONG PhysicalMin, PhysicalMax;
    union {
        HIDP_CAPS_RANGE Range;
        HIDP_CAPS_NOT_RANGE NotRange;
    };
};
typedef HIDP_VALUE_CAPS* PHIDP_VALUE_CAPS;

// HIDP_CAPS of the collection. HIDP_STATUS_INVALID_PREPARSED_DATA for a null pointer.
NTSTATUS HidP_GetCaps(PHIDP_PREPARSED_DATA PreparsedData, PHIDP_CAPS Capabilities);

// Capabilities of one report type matching UsagePage, LinkCollection and Usage, where 0 means
// "any". In: *Length = room of the array; out: the number found (or written). A null array asks
// for the count only (HIDP_STATUS_BUFFER_TOO_SMALL when more exist than fit, with the count);
// HIDP_STATUS_USAGE_NOT_FOUND when none match.
NTSTATUS HidP_GetSpecificButtonCaps(HIDP_REPORT_TYPE ReportType, USAGE UsagePage,
                                    USHORT LinkCollection, USAGE Usage,
                                    PHIDP_BUTTON_CAPS ButtonCaps, PUSHORT ButtonCapsLength,
                                    PHIDP_PREPARSED_DATA PreparsedData);
NTSTATUS HidP_GetSpecificValueCaps(HIDP_REPORT_TYPE ReportType, USAGE UsagePage,
                                   USHORT LinkCollection, USAGE Usage,
                                   PHIDP_VALUE_CAPS ValueCaps, PUSHORT ValueCapsLength,
                                   PHIDP_PREPARSED_DATA PreparsedData);
NTSTATUS HidP_GetButtonCaps(HIDP_REPORT_TYPE ReportType, PHIDP_BUTTON_CAPS ButtonCaps,
                            PUSHORT ButtonCapsLength, PHIDP_PREPARSED_DATA PreparsedData);
NTSTATUS HidP_GetValueCaps(HIDP_REPORT_TYPE ReportType, PHIDP_VALUE_CAPS ValueCaps,
                           PUSHORT ValueCapsLength, PHIDP_PREPARSED_DATA PreparsedData);

// The most usages HidP_GetUsages can return for UsagePage (0: every page); 0 on bad input.
ULONG HidP_MaxUsageListLength(HIDP_REPORT_TYPE ReportType, USAGE UsagePage,
                              PHIDP_PREPARSED_DATA PreparsedData);

// The buttons of UsagePage that are on in the report, in report order. In: *UsageLength =
// room; out: the number written (on HIDP_STATUS_BUFFER_TOO_SMALL, the number that would be).
// HIDP_STATUS_INCOMPATIBLE_REPORT_ID when the page's buttons live in other reports only,
// HIDP_STATUS_USAGE_NOT_FOUND when the collection has no button of the page,
// HIDP_STATUS_INVALID_REPORT_LENGTH when the report is too short for the fields it carries.
NTSTATUS HidP_GetUsages(HIDP_REPORT_TYPE ReportType, USAGE UsagePage, USHORT LinkCollection,
                        PUSAGE UsageList, PULONG UsageLength, PHIDP_PREPARSED_DATA PreparsedData,
                        PCHAR Report, ULONG ReportLength);

// The raw (unsigned, not sign-extended) value of a usage in the report.
// HIDP_STATUS_IS_VALUE_ARRAY when the usage has several elements.
NTSTATUS HidP_GetUsageValue(HIDP_REPORT_TYPE ReportType, USAGE UsagePage, USHORT LinkCollection,
                            USAGE Usage, PULONG UsageValue, PHIDP_PREPARSED_DATA PreparsedData,
                            PCHAR Report, ULONG ReportLength);

// The value scaled to the physical range (the logical range when no physical range is given).
// HIDP_STATUS_NULL / HIDP_STATUS_VALUE_OUT_OF_RANGE for a value outside the logical range,
// HIDP_STATUS_BAD_LOG_PHY_VALUES for an empty logical range.
NTSTATUS HidP_GetScaledUsageValue(HIDP_REPORT_TYPE ReportType, USAGE UsagePage,
                                  USHORT LinkCollection, USAGE Usage, PLONG UsageValue,
                                  PHIDP_PREPARSED_DATA PreparsedData, PCHAR Report,
                                  ULONG ReportLength);

namespace hid {
struct Collection;
// Builds preparsed data for one parsed collection (the caller frees it with
// HidD_FreePreparsedData). Used by the device backends and by tests.
PHIDP_PREPARSED_DATA make_preparsed_data(const Collection& collection);
void free_preparsed_data(PHIDP_PREPARSED_DATA data);
}  // namespace hid
