/*
 * Wraps one Windows HID interface. Enumeration collects every present HID interface path through
 * SetupAPI into an allocated list that BeginEnumeration fills and NextPath walks. Open keeps the
 * path and access flags, and Reopen opens the handle and builds, for the input, output and feature
 * reports, a report buffer, the button and value capabilities and a table of HidDataItem entries.
 * FreeCaps releases all of these again. Read and Write run overlapped transfers with a time-out.
 * They count themselves in m_nActiveIo under m_ioMutex, and CloseLocked sets m_bClosing, signals
 * the abort event and waits on m_ioIdle until the count is 0 before anything is freed.
 * UnpackReport decodes an input report into such a table.
 */
#include "device_io/HidDevice.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>

namespace {

// Room in m_szDevicePath including the terminating zero, so a path of 259 characters is the
// longest that Open accepts.
constexpr size_t kDevicePathChars = 260;

// The hexadecimal number right after `marker` (found without regard to case); 0 when absent.
ULONG ParseHexAfter(const WCHAR* path, const WCHAR* marker)
{
    // Tries every position of the path in turn; the first full case-insensitive match ends the
    // search even when no digits follow it, giving 0.
    const size_t markerLength = std::wcslen(marker);
    for (const WCHAR* p = path; *p; ++p) {
        size_t i = 0;
        while (i < markerLength && p[i] && std::towlower(p[i]) == std::towlower(marker[i]))
            ++i;
        if (i != markerLength)
            continue;
        ULONG value = 0;
        // At most eight digits: a longer run cannot be a number the device layer would use.
        for (const WCHAR* d = p + markerLength; *d && d < p + markerLength + 8 && std::iswxdigit(*d); ++d) {
            const WCHAR c = static_cast<WCHAR>(std::towlower(*d));
            value = value * 16 + static_cast<ULONG>(c <= L'9' ? c - L'0' : c - L'a' + 10);
        }
        // Example: in "...&mi_02&col03..." the marker "&mi_" gives 2 and "&col" gives 3.
        return value;
    }
    return 0;
}

// Addresses of the members that belong to one report kind, so FillDeviceInfo can fill input,
// output and feature with the same loop.
struct KindSlots {
    HIDP_REPORT_TYPE type;
    USHORT reportLength;
    USHORT buttonCaps;
    USHORT valueCaps;
    PCHAR* buffer;
    PHidDataItem* data;
    ULONG* dataLength;
    PHIDP_BUTTON_CAPS* buttonArray;
    PHIDP_VALUE_CAPS* valueArray;
};

}  // namespace

CHidDevice::CHidDevice()
    : m_pPathList(nullptr), m_nPathCount(0), m_nPathIterator(0), m_bRead(FALSE), m_bWrite(FALSE),
      m_bOverlapped(FALSE), m_bShareReadOnly(FALSE), m_hDevice(nullptr), m_szDevicePath{},
      m_pPreparsedData(nullptr), m_Caps{}, m_Attributes{}, m_pInputReportBuffer(nullptr),
      m_pInputData(nullptr), m_nInputDataLength(0), m_pInputButtonCaps(nullptr),
      m_pInputValueCaps(nullptr), m_pOutputReportBuffer(nullptr), m_pOutputData(nullptr),
      m_nOutputDataLength(0), m_pOutputButtonCaps(nullptr), m_pOutputValueCaps(nullptr),
      m_pFeatureReportBuffer(nullptr), m_pFeatureData(nullptr), m_nFeatureDataLength(0),
      m_pFeatureButtonCaps(nullptr), m_pFeatureValueCaps(nullptr), m_nInterfaceNumber(0),
      m_nCollectionNumber(0), m_bReadBusy(0), m_bWriteBusy(0)
{
    // Read and write events reset themselves when a wait ends; the abort event is manual-reset, so
    // one signal reaches every waiting transfer until it is cleared. A failed creation leaves the
    // handle null, and the destructor skips it.
    m_hReadEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_hWriteEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_hAbortEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

CHidDevice::~CHidDevice()
{
    // Shutdown waits for running transfers before the handles and buffers they use are released.
    Shutdown();
    FreePaths();
    for (HANDLE event : {m_hReadEvent, m_hWriteEvent, m_hAbortEvent})
        if (event)
            CloseHandle(event);
}

// ---------------------------------------------------------------------------------------------
// Enumeration

BOOL CHidDevice::BeginEnumeration()
{
    // Each call enumerates afresh; strings returned by NextPath before it are freed.
    m_nPathIterator = 0;
    return EnumeratePaths();
}

LPCWSTR CHidDevice::NextPath()
{
    // Returns null when the list is empty, after a failed enumeration, or once every path has been
    // handed out. The string stays owned by the object.
    if (!m_pPathList || m_nPathIterator >= m_nPathCount)
        return nullptr;
    return m_pPathList[m_nPathIterator++];
}

void CHidDevice::FreePaths()
{
    if (m_pPathList) {
        for (LONG i = 0; i < m_nPathCount; ++i)
            std::free(m_pPathList[i]);
        std::free(m_pPathList);
    }
    m_pPathList = nullptr;
    m_nPathCount = 0;
    m_nPathIterator = 0;
}

BOOL CHidDevice::EnumeratePaths()
{
    GUID hidGuid;
    HidD_GetHidGuid(&hidGuid);
    // The old list goes first, so a failed enumeration leaves no list at all and NextPath returns
    // null.
    FreePaths();
    HDEVINFO info = SetupDiGetClassDevsW(&hidGuid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (info == INVALID_HANDLE_VALUE)
        return FALSE;

    // The list starts with 8 slots and doubles when full, with the new half zeroed.
    LONG room = 8;
    LONG stored = 0;
    LPWSTR* list = static_cast<LPWSTR*>(std::calloc(static_cast<size_t>(room), sizeof(LPWSTR)));
    // Any allocation or detail failure drops every path collected so far and the device
    // information set, and the whole enumeration fails.
    auto fail = [&]() {
        for (LONG i = 0; i < stored; ++i)
            std::free(list[i]);
        std::free(list);
        SetupDiDestroyDeviceInfoList(info);
        return FALSE;
    };
    if (!list)
        return fail();

    for (DWORD index = 0;; ++index) {
        SP_DEVICE_INTERFACE_DATA interfaceData{};
        interfaceData.cbSize = sizeof interfaceData;
        // Only ERROR_NO_MORE_ITEMS ends the listing.
        if (!SetupDiEnumDeviceInterfaces(info, nullptr, &hidGuid, index, &interfaceData)) {
            if (GetLastError() == ERROR_NO_MORE_ITEMS)
                break;
            continue;  // this interface cannot be listed; the next may
        }
        if (stored >= room) {
            LPWSTR* grown = static_cast<LPWSTR*>(std::realloc(list, static_cast<size_t>(room) * 2 * sizeof(LPWSTR)));
            if (!grown)
                return fail();
            std::memset(grown + room, 0, static_cast<size_t>(room) * sizeof(LPWSTR));
            list = grown;
            room *= 2;
        }
        DWORD needed = 0;
        // First call with no buffer only asks for the size the detail record needs.
        SetupDiGetDeviceInterfaceDetailW(info, &interfaceData, nullptr, 0, &needed, nullptr);
        // The size is raised to at least the fixed part of the record, so setting cbSize below
        // never writes outside the allocation.
        if (needed < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W))
            needed = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        auto* detail = static_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(std::calloc(1, needed));
        if (!detail)
            return fail();
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (!SetupDiGetDeviceInterfaceDetailW(info, &interfaceData, detail, needed, nullptr, nullptr)) {
            std::free(detail);
            return fail();
        }
        // The path is copied into its own zeroed allocation, so the detail record can be freed at
        // once.
        const size_t length = std::wcslen(detail->DevicePath);
        auto* path = static_cast<LPWSTR>(std::calloc(length + 1, sizeof(WCHAR)));
        if (!path) {
            std::free(detail);
            return fail();
        }
        std::wmemcpy(path, detail->DevicePath, length);
        std::free(detail);
        list[stored++] = path;
    }
    // Ownership of the list and its strings passes to the object; FreePaths releases them.
    m_pPathList = list;
    m_nPathCount = stored;
    SetupDiDestroyDeviceInfoList(info);
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

BOOL CHidDevice::Open(LPCWSTR devicePath, BOOL read, BOOL write, BOOL overlapped, BOOL shareReadOnly)
{
    // The flags are kept even when the path is refused, and Reopen uses them again.
    m_bRead = read;
    m_bWrite = write;
    m_bOverlapped = overlapped;
    m_bShareReadOnly = shareReadOnly;
    // A null path is taken as an empty one: Reopen then closes any open handle and fails without
    // calling CreateFileW.
    const size_t length = devicePath ? std::wcslen(devicePath) : 0;
    if (length >= kDevicePathChars) {
        // A path that does not fit is refused rather than cut into another device's path.
        Shutdown();
        m_szDevicePath[0] = 0;
        return FALSE;
    }
    if (devicePath)
        std::wmemcpy(m_szDevicePath, devicePath, length);
    m_szDevicePath[length] = 0;
    return Reopen();
}

BOOL CHidDevice::Reopen()
{
    // Holding m_ioMutex through the open keeps transfers and other closes out until the new handle
    // and tables are complete.
    std::unique_lock lock(m_ioMutex);
    CloseLocked(lock);

    // New reads and writes fail at the gate until the open has finished.
    DWORD access = (m_bRead ? GENERIC_READ : 0) | (m_bWrite ? GENERIC_WRITE : 0);
    // With shareReadOnly other openers may only read; otherwise they may read and write.
    DWORD share = m_bShareReadOnly ? FILE_SHARE_READ : (FILE_SHARE_READ | FILE_SHARE_WRITE);
    HANDLE handle = m_szDevicePath[0]
                        ? CreateFileW(m_szDevicePath, access, share, nullptr, OPEN_EXISTING,
                                      m_bOverlapped ? FILE_FLAG_OVERLAPPED : 0, nullptr)
                        : INVALID_HANDLE_VALUE;
    BOOL result = FALSE;
    // Both the invalid-handle value and null are treated as failure, since null is what the object
    // keeps for "no device".
    if (handle != INVALID_HANDLE_VALUE && handle != nullptr) {
        m_hDevice = handle;
        // A failed fill frees whatever part of the tables was built before the handle is closed,
        // so no partial capabilities survive.
        if (FillDeviceInfo()) {
            result = TRUE;
        } else {
            FreeCaps();
            CloseHandle(m_hDevice);
            m_hDevice = nullptr;
        }
    }
    // m_bClosing, set by CloseLocked, is cleared only after the open attempt, on success or
    // failure.
    m_bClosing = false;
    return result;
}

void CHidDevice::Close()
{
    Shutdown();
}

// Close and Shutdown are the same: an immediate close that waits for running transfers.
void CHidDevice::Shutdown()
{
    std::unique_lock lock(m_ioMutex);
    CloseLocked(lock);
    m_bClosing = false;
}

// The caller must hold m_ioMutex in lock; the wait gives it up so finishing transfers can take it,
// count down and notify m_ioIdle.
void CHidDevice::CloseLocked(std::unique_lock<std::mutex>& lock)
{
    // Set first so that no new transfer starts while the running ones are being aborted.
    m_bClosing = true;
    if (m_nActiveIo > 0) {
        SetEvent(m_hAbortEvent);
        m_ioIdle.wait(lock, [&] { return m_nActiveIo == 0; });
    }
    // The abort is cleared only once no transfer is left, so it cannot end the next one.
    ResetEvent(m_hAbortEvent);
    FreeCaps();
    if (m_hDevice)
        CloseHandle(m_hDevice);
    m_hDevice = nullptr;
}

BOOL CHidDevice::FillDeviceInfo()
{
    // Any early failure returns with some members set; Reopen then calls FreeCaps to release them.
    if (!HidD_GetPreparsedData(m_hDevice, &m_pPreparsedData))
        return FALSE;
    if (!HidD_GetAttributes(m_hDevice, &m_Attributes))
        return FALSE;
    if (HidP_GetCaps(m_pPreparsedData, &m_Caps) != HIDP_STATUS_SUCCESS)
        return FALSE;

    // The counts and lengths are copied from m_Caps before the loop changes the button counts in
    // it.
    KindSlots kinds[] = {
        {HidP_Input, m_Caps.InputReportByteLength, m_Caps.NumberInputButtonCaps, m_Caps.NumberInputValueCaps,
         &m_pInputReportBuffer, &m_pInputData, &m_nInputDataLength, &m_pInputButtonCaps, &m_pInputValueCaps},
        {HidP_Output, m_Caps.OutputReportByteLength, m_Caps.NumberOutputButtonCaps, m_Caps.NumberOutputValueCaps,
         &m_pOutputReportBuffer, &m_pOutputData, &m_nOutputDataLength, &m_pOutputButtonCaps, &m_pOutputValueCaps},
        {HidP_Feature, m_Caps.FeatureReportByteLength, m_Caps.NumberFeatureButtonCaps,
         m_Caps.NumberFeatureValueCaps, &m_pFeatureReportBuffer, &m_pFeatureData, &m_nFeatureDataLength,
         &m_pFeatureButtonCaps, &m_pFeatureValueCaps},
    };
    // Every allocation asks for at least one element, so a null pointer means only that the
    // allocation failed.
    for (KindSlots& kind : kinds) {
        *kind.buffer = static_cast<PCHAR>(std::calloc(kind.reportLength ? kind.reportLength : 1, 1));
        *kind.buttonArray = static_cast<PHIDP_BUTTON_CAPS>(
            std::calloc(kind.buttonCaps ? kind.buttonCaps : 1, sizeof(HIDP_BUTTON_CAPS)));
        *kind.valueArray = static_cast<PHIDP_VALUE_CAPS>(
            std::calloc(kind.valueCaps ? kind.valueCaps : 1, sizeof(HIDP_VALUE_CAPS)));
        if (!*kind.buffer || !*kind.buttonArray || !*kind.valueArray)
            return FALSE;
        // When the library call fails, that kind is treated as having no button (or value)
        // capabilities.
        USHORT buttons = kind.buttonCaps;
        if (buttons && HidP_GetSpecificButtonCaps(kind.type, 0, 0, 0, *kind.buttonArray, &buttons,
                                                  m_pPreparsedData) != HIDP_STATUS_SUCCESS)
            buttons = 0;
        USHORT values = kind.valueCaps;
        if (values && HidP_GetSpecificValueCaps(kind.type, 0, 0, 0, *kind.valueArray, &values,
                                                m_pPreparsedData) != HIDP_STATUS_SUCCESS)
            values = 0;
        // The counts returned are kept within the allocated arrays.
        buttons = std::min(buttons, kind.buttonCaps);
        values = std::min(values, kind.valueCaps);

        // A value capability with a usage range takes one table entry per usage, e.g. 0x30 to 0x32
        // gives 3; one without a range, or with an inverted range, takes one.
        USHORT valueEntries = 0;
        for (USHORT i = 0; i < values; ++i) {
            const HIDP_VALUE_CAPS& cap = (*kind.valueArray)[i];
            valueEntries = static_cast<USHORT>(
                valueEntries + (cap.IsRange && cap.Range.UsageMax >= cap.Range.UsageMin
                                    ? static_cast<USHORT>(cap.Range.UsageMax - cap.Range.UsageMin + 1)
                                    : 1));
        }
        // The table holds every button capability first, then the value entries; FreeCaps relies
        // on that order.
        const ULONG entries = static_cast<ULONG>(buttons) + valueEntries;
        PHidDataItem table = static_cast<PHidDataItem>(std::calloc(entries ? entries : 1, sizeof(HidDataItem)));
        if (!table)
            return FALSE;
        *kind.data = table;
        *kind.dataLength = entries;

        // Each button entry covers its usage range, or the single usage, and gets a usage list as
        // long as HidP_MaxUsageListLength allows for its usage page.
        ULONG at = 0;
        for (USHORT i = 0; i < buttons; ++i, ++at) {
            const HIDP_BUTTON_CAPS& cap = (*kind.buttonArray)[i];
            HidDataItem& item = table[at];
            item.IsButtonData = 1;
            item.Status = static_cast<ULONG>(HIDP_STATUS_SUCCESS);
            item.UsagePage = cap.UsagePage;
            item.ReportID = cap.ReportID;
            item.ButtonData.UsageMin = cap.IsRange ? cap.Range.UsageMin : cap.NotRange.Usage;
            item.ButtonData.UsageMax = cap.IsRange ? cap.Range.UsageMax : cap.NotRange.Usage;
            item.ButtonData.MaxUsageLength = HidP_MaxUsageListLength(kind.type, cap.UsagePage, m_pPreparsedData);
            item.ButtonData.Usages = static_cast<PUSAGE>(
                std::calloc(item.ButtonData.MaxUsageLength ? item.ButtonData.MaxUsageLength : 1, sizeof(USAGE)));
            if (!item.ButtonData.Usages) {
                // The entries after this one own no list yet; FreeCaps frees what is there.
                return FALSE;
            }
        }
        // Value entries fill the rest of the table, one per usage, with the bound on at keeping
        // them inside it.
        for (USHORT i = 0; i < values && at < entries; ++i) {
            const HIDP_VALUE_CAPS& cap = (*kind.valueArray)[i];
            const bool range = cap.IsRange && cap.Range.UsageMax >= cap.Range.UsageMin;
            const USAGE first = range ? cap.Range.UsageMin : cap.NotRange.Usage;
            const USAGE last = range ? cap.Range.UsageMax : cap.NotRange.Usage;
            for (ULONG usage = first; usage <= last && at < entries; ++usage, ++at) {
                HidDataItem& item = table[at];
                item.IsButtonData = 0;
                item.Status = static_cast<ULONG>(HIDP_STATUS_SUCCESS);
                item.UsagePage = cap.UsagePage;
                item.ReportID = cap.ReportID;
                item.ValueData.Usage = static_cast<USAGE>(usage);
            }
        }
        // The button capability count is what FreeCaps walks; keep it to what was filled.
        if (kind.type == HidP_Input)
            m_Caps.NumberInputButtonCaps = buttons;
        else if (kind.type == HidP_Output)
            m_Caps.NumberOutputButtonCaps = buttons;
        else
            m_Caps.NumberFeatureButtonCaps = buttons;
    }
    // Interface and collection numbers are read from the kept path, 0 when the path has no such
    // marker.
    m_nInterfaceNumber = ParseHexAfter(m_szDevicePath, L"&mi_");
    m_nCollectionNumber = ParseHexAfter(m_szDevicePath, L"&col");
    return TRUE;
}

// Every pointer and length is cleared after it is freed, so FreeCaps can be called again or after
// a partial fill.
void CHidDevice::FreeCaps()
{
    struct Slots {
        PCHAR* buffer;
        PHidDataItem* data;
        ULONG* length;
        PHIDP_BUTTON_CAPS* buttons;
        PHIDP_VALUE_CAPS* values;
    } kinds[] = {
        {&m_pInputReportBuffer, &m_pInputData, &m_nInputDataLength, &m_pInputButtonCaps, &m_pInputValueCaps},
        {&m_pOutputReportBuffer, &m_pOutputData, &m_nOutputDataLength, &m_pOutputButtonCaps, &m_pOutputValueCaps},
        {&m_pFeatureReportBuffer, &m_pFeatureData, &m_nFeatureDataLength, &m_pFeatureButtonCaps,
         &m_pFeatureValueCaps},
    };
    for (Slots& kind : kinds) {
        std::free(*kind.buffer);
        *kind.buffer = nullptr;
        if (*kind.data) {
            // Button entries come first; each owns its usage list (null past a failed fill).
            for (ULONG i = 0; i < *kind.length && (*kind.data)[i].IsButtonData; ++i)
                std::free((*kind.data)[i].ButtonData.Usages);
            std::free(*kind.data);
        }
        *kind.data = nullptr;
        *kind.length = 0;
        std::free(*kind.buttons);
        *kind.buttons = nullptr;
        std::free(*kind.values);
        *kind.values = nullptr;
    }
    // The preparsed data is released last, after the tables built from it.
    if (m_pPreparsedData)
        HidD_FreePreparsedData(m_pPreparsedData);
    m_pPreparsedData = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Reads and writes

BOOL CHidDevice::Read(PVOID buffer, DWORD bytes, LPDWORD transferred, DWORD timeoutMs)
{
    return Transfer(true, buffer, bytes, transferred, timeoutMs);
}

BOOL CHidDevice::Write(LPCVOID buffer, DWORD bytes, LPDWORD transferred, DWORD timeoutMs)
{
    return Transfer(false, const_cast<PVOID>(buffer), bytes, transferred, timeoutMs);
}

// Runs one overlapped read or write on the handle taken at start; *transferred is 0 unless the
// transfer succeeds.
BOOL CHidDevice::Transfer(bool read, PVOID buffer, DWORD bytes, LPDWORD transferred, DWORD timeoutMs)
{
    // busy marks a read or write in progress; it is set and cleared under m_ioMutex together with
    // m_nActiveIo.
    std::atomic<LONG>& busy = read ? m_bReadBusy : m_bWriteBusy;
    HANDLE event = read ? m_hReadEvent : m_hWriteEvent;
    HANDLE handle;
    if (transferred)
        *transferred = 0;
    {
        std::lock_guard lock(m_ioMutex);
        // No handle, a close in progress or a null buffer fails at once, and no transfer is
        // counted.
        if (!m_hDevice || m_bClosing || !buffer)
            return FALSE;
        // An abort set while nothing ran was meant for a transfer that has already ended.
        if (m_nActiveIo == 0)
            ResetEvent(m_hAbortEvent);
        // The handle is copied under the lock; a close cannot free it meanwhile, since it waits
        // for m_nActiveIo to drop to 0.
        handle = m_hDevice;
        ++m_nActiveIo;
        busy = 1;
    }
    // A completion left over from an earlier transfer must not end this wait.
    ResetEvent(event);
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    DWORD count = 0;
    BOOL result = FALSE;
    // The byte count comes from GetOverlappedResult, not from the ReadFile or WriteFile call.
    BOOL started = read ? ReadFile(handle, buffer, bytes, nullptr, &overlapped)
                        : WriteFile(handle, buffer, bytes, nullptr, &overlapped);
    // The transfer completed at once; the result is collected straight away.
    if (started) {
        result = GetOverlappedResult(handle, &overlapped, &count, TRUE);
    } else if (GetLastError() == ERROR_IO_PENDING) {
        HANDLE waits[2] = {m_hAbortEvent, event};
        // Index 0 is the abort event, index 1 the completion; with timeoutMs INFINITE only one of
        // them ends the wait.
        const DWORD wait = WaitForMultipleObjects(2, waits, FALSE, timeoutMs);
        // Completion within the time-out gives the transfer's own result.
        if (wait == WAIT_OBJECT_0 + 1) {
            result = GetOverlappedResult(handle, &overlapped, &count, TRUE);
        } else {
            // Abort, time-out or a failed wait: cancel, and wait until the transfer has let go
            // of the record and the buffer before they go out of scope.
            CancelIo(handle);
            const BOOL completed = GetOverlappedResult(handle, &overlapped, &count, TRUE);
            // A transfer that completed just as the time-out ran out keeps its report.
            result = completed && wait == WAIT_TIMEOUT;
        }
    }
    // Any failure, including a start that neither completed nor became pending, reports 0 bytes.
    if (!result)
        count = 0;
    if (transferred)
        *transferred = count;
    {
        std::lock_guard lock(m_ioMutex);
        busy = 0;
        --m_nActiveIo;
        // The last transfer out clears an abort signalled straight on the event, so it cannot
        // end the next transfer; while closing, the closer clears it.
        if (m_nActiveIo == 0 && !m_bClosing)
            ResetEvent(m_hAbortEvent);
    }
    // Notifying after the lock is released wakes a waiting CloseLocked, which checks the count
    // again under the lock.
    m_ioIdle.notify_all();
    return result;
}

// Decodes into the object's own input table.
BOOL CHidDevice::UnpackInputReport(PCHAR report, USHORT length)
{
    return ::UnpackReport(report, length, HidP_Input, m_pInputData, m_nInputDataLength, m_pPreparsedData);
}

// Decodes into a table the caller owns, using this device's preparsed data and the input report
// type.
BOOL CHidDevice::UnpackReport(PCHAR report, USHORT length, PHidDataItem data, ULONG dataLength)
{
    return ::UnpackReport(report, length, HidP_Input, data, dataLength, m_pPreparsedData);
}

BOOL UnpackReport(PCHAR report, USHORT reportLength, HIDP_REPORT_TYPE reportType, PHidDataItem data,
                  ULONG dataLength, PHIDP_PREPARSED_DATA preparsedData)
{
    // A null or empty report fails; a null table is allowed only with a length of 0, which then
    // does nothing and returns TRUE.
    if (!report || reportLength == 0 || (!data && dataLength))
        return FALSE;
    // The first byte is the report ID; only entries with that ID are updated, and the others keep
    // their earlier data and IsDataSet.
    const ULONG reportId = static_cast<UCHAR>(report[0]);
    for (ULONG i = 0; i < dataLength; ++i) {
        HidDataItem& item = data[i];
        if (item.ReportID != reportId)
            continue;
        if (item.IsButtonData) {
            // The whole usage list is offered as room, and count comes back as the number of
            // usages pressed.
            ULONG count = item.ButtonData.MaxUsageLength;
            NTSTATUS status = HIDP_STATUS_USAGE_NOT_FOUND;
            if (count && item.ButtonData.Usages)
                status = HidP_GetUsages(reportType, item.UsagePage, 0, item.ButtonData.Usages, &count,
                                        preparsedData, report, reportLength);
            item.Status = static_cast<ULONG>(status);
            if (status != HIDP_STATUS_SUCCESS)
                count = 0;
            // On failure count is 0, so the list ends up empty while Status keeps the error.
            count = std::min(count, item.ButtonData.MaxUsageLength);
            ULONG kept = 0;
            for (ULONG u = 0; u < count; ++u) {
                const USAGE usage = item.ButtonData.Usages[u];
                if (usage >= item.ButtonData.UsageMin && usage <= item.ButtonData.UsageMax)
                    item.ButtonData.Usages[kept++] = usage;
            }
            // Usages outside the entry's range are dropped and the list is compacted,
            // zero-terminated when room is left; e.g. range 1 to 8 with usages 3 and 0x20 leaves
            // 3, 0.
            if (kept < item.ButtonData.MaxUsageLength)
                item.ButtonData.Usages[kept] = 0;
        } else {
            NTSTATUS status = HidP_GetUsageValue(reportType, item.UsagePage, 0, item.ValueData.Usage,
                                                 &item.ValueData.Value, preparsedData, report, reportLength);
            item.Status = static_cast<ULONG>(status);
            // A failed raw value read stops the whole decode and returns FALSE, so later entries
            // are not updated in this call.
            if (status != HIDP_STATUS_SUCCESS)
                return FALSE;
            // A failed scaled read is only recorded in Status; the raw value read before it is
            // kept.
            status = HidP_GetScaledUsageValue(reportType, item.UsagePage, 0, item.ValueData.Usage,
                                              &item.ValueData.ScaledValue, preparsedData, report, reportLength);
            item.Status = static_cast<ULONG>(status);
        }
        // Set for each entry with the report's ID, including a button entry whose usage read
        // failed.
        item.IsDataSet = TRUE;
    }
    // TRUE unless the arguments were unusable or a raw value read failed.
    return TRUE;
}
