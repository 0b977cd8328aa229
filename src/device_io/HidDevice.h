// One HID interface of a device: enumeration of the HID interface paths, opening, the report
// capabilities and decoding tables, and overlapped reads and writes bounded by a time-out and by
// an abort event.
//
// Threads: one reader and one writer at a time; any thread may call Close or Reopen while a read
// or write is blocked: they end it through the abort event and wait until it has left before
// the handle and buffers go.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

// The win32 subset first: the HID header only adds the file constants it lacks.
#include "platform/win32/win32.h"
#include "platform/hid/hid.h"

// One entry of a decoding table: a button capability (its usage list) or one value usage.
struct HidDataItem {
    UCHAR IsButtonData;
    UCHAR Reserved;
    USAGE UsagePage;
    ULONG Status;    // last parser status; HIDP_STATUS_SUCCESS when the table is built
    ULONG ReportID;
    BOOLEAN IsDataSet;
    union {
        struct {
            ULONG UsageMin;
            ULONG UsageMax;
            ULONG MaxUsageLength;
            PUSAGE Usages;  // MaxUsageLength entries; a 0 ends a shorter list
        } ButtonData;
        struct {
            USAGE Usage;
            USHORT Reserved;
            ULONG Value;
            LONG ScaledValue;
        } ValueData;
    };
};
typedef HidDataItem* PHidDataItem;

class CHidDevice {
public:
    CHidDevice();
    ~CHidDevice();
    CHidDevice(const CHidDevice&) = delete;
    CHidDevice& operator=(const CHidDevice&) = delete;

    // Lists the present HID interface paths and resets the iterator. False when the list could
    // not be made (it is then empty).
    BOOL BeginEnumeration();
    // The next listed path (owned by the list), null before any list or after the last one.
    LPCWSTR NextPath();
    void FreePaths();

    // Stores the flags and the path (at most 259 characters) and opens it. False leaves the
    // object closed with a null handle.
    BOOL Open(LPCWSTR devicePath, BOOL read, BOOL write, BOOL overlapped, BOOL shareReadOnly);
    BOOL Reopen();
    // Ends a running read or write, waits for it to leave, frees the capability data and closes
    // the handle. The path list, device path, flags and events stay.
    void Close();

    // One report with a time-out in milliseconds (INFINITE allowed). False on failure, time-out
    // or abort; the transferred count is 0 unless the transfer completed.
    BOOL Read(PVOID buffer, DWORD bytes, LPDWORD transferred, DWORD timeoutMs);
    BOOL Write(LPCVOID buffer, DWORD bytes, LPDWORD transferred, DWORD timeoutMs);

    // Decodes an input report into the input decoding table.
    BOOL UnpackInputReport(PCHAR report, USHORT length);
    // Decodes an input report into the given table with this channel's preparsed data.
    BOOL UnpackReport(PCHAR report, USHORT length, PHidDataItem data, ULONG dataLength);

    // Members, in the order other code knows them; read directly by the scan thread, the sync
    // threads and the headset page.
    LPWSTR* m_pPathList;
    LONG m_nPathCount;
    LONG m_nPathIterator;
    BOOL m_bRead;
    BOOL m_bWrite;
    BOOL m_bOverlapped;
    BOOL m_bShareReadOnly;
    HANDLE m_hDevice;
    WCHAR m_szDevicePath[260];
    PHIDP_PREPARSED_DATA m_pPreparsedData;
    HIDP_CAPS m_Caps;
    HIDD_ATTRIBUTES m_Attributes;

    PCHAR m_pInputReportBuffer;
    PHidDataItem m_pInputData;
    ULONG m_nInputDataLength;
    PHIDP_BUTTON_CAPS m_pInputButtonCaps;
    PHIDP_VALUE_CAPS m_pInputValueCaps;

    PCHAR m_pOutputReportBuffer;
    PHidDataItem m_pOutputData;
    ULONG m_nOutputDataLength;
    PHIDP_BUTTON_CAPS m_pOutputButtonCaps;
    PHIDP_VALUE_CAPS m_pOutputValueCaps;

    PCHAR m_pFeatureReportBuffer;
    PHidDataItem m_pFeatureData;
    ULONG m_nFeatureDataLength;
    PHIDP_BUTTON_CAPS m_pFeatureButtonCaps;
    PHIDP_VALUE_CAPS m_pFeatureValueCaps;

    ULONG m_nInterfaceNumber;
    ULONG m_nCollectionNumber;

    HANDLE m_hReadEvent;
    HANDLE m_hWriteEvent;
    // Manual-reset: it stays set until every read and write it ended has left, then it is
    // cleared, so one operation's abort never ends the next. Setting it directly ends the
    // transfers running at that moment.
    HANDLE m_hAbortEvent;
    std::atomic<LONG> m_bReadBusy;
    std::atomic<LONG> m_bWriteBusy;

private:
    BOOL EnumeratePaths();
    BOOL FillDeviceInfo();
    void FreeCaps();
    // Ends running I/O and closes the handle; the caps are freed after the I/O has left.
    void Shutdown();
    // The same with the gate held; new I/O stays shut out (m_bClosing) until the caller says.
    void CloseLocked(std::unique_lock<std::mutex>& lock);
    BOOL Transfer(bool read, PVOID buffer, DWORD bytes, LPDWORD transferred, DWORD timeoutMs);

    // Gate between the I/O calls and Close/Reopen.
    std::mutex m_ioMutex;
    std::condition_variable m_ioIdle;
    int m_nActiveIo = 0;
    bool m_bClosing = false;
};

// Decodes one report of the given kind into a decoding table (free function, as the sync
// threads call it). True once every entry has been looked at; false when a value cannot be read.
BOOL UnpackReport(PCHAR report, USHORT reportLength, HIDP_REPORT_TYPE reportType, PHidDataItem data,
                  ULONG dataLength, PHIDP_PREPARSED_DATA preparsedData);
