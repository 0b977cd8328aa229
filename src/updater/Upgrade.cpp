/*
 * Drives the receiver's in-application upgrade over HID. RunStartSequence loads the image into the
 * shared UpgradeState and reads an optional DevCfg.ini that names the application device. It then
 * finds that device, sends it the jump feature report and finds it again in boot mode before
 * asking the UI to start UpgradeThreadProc. That thread erases, programs and verifies the image in
 * 32-byte chunks, each one a full output report answered by a two-byte zero confirmation. It then
 * sends the closing command and posts the result. UpgradeState, reached through State(), holds the
 * open device handle, the progress the dialog's timer reads and the image, under a mutex or
 * atomics.
 */
#include "updater/Upgrade.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/hid/hid.h"
#include "platform/win32/clock.h"
#include "platform/win32/errors.h"
#include "platform/win32/handle.h"
#include "platform/win32/sync.h"
#include "platform/win32/text.h"
#include "updater/IapProtocol.h"
#include "updater/Log.h"

namespace flintrel {

namespace {

// How often one interface index is asked for again when the enumeration fails for another
// reason than the end of the list.
constexpr int kEnumRetries = 3;
// Stale input reports dropped before a request, at most.
constexpr int kMaxStaleReports = 64;

HANDLE InvalidHandle()
{
    return INVALID_HANDLE_VALUE;
}

// One overlapped transfer on its own event. On a time-out the transfer is cancelled and waited
// for, so a late completion never writes into a buffer that is gone.
class Transfer {
public:
    // A manual-reset event, so the completed state stays signalled for GetOverlappedResult after
    // the wait. When creation fails, Ready is false and callers give up.
    Transfer() : m_event(CreateEventW(nullptr, TRUE, FALSE, nullptr)) { m_overlapped.hEvent = m_event; }
    ~Transfer()
    {
        if (m_event)
            CloseHandle(m_event);
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    bool Ready() const { return m_event != nullptr; }
    OVERLAPPED* Overlapped() { return &m_overlapped; }

    // After ReadFile/WriteFile returned `started`: waits up to timeoutMs for the outcome.
    bool Finish(HANDLE device, BOOL started, DWORD timeoutMs, DWORD* transferred)
    {
        *transferred = 0;
        // FALSE with any error other than ERROR_IO_PENDING means the transfer never started; TRUE
        // means it has already completed, and only the count is read.
        if (!started && GetLastError() != ERROR_IO_PENDING)
            return false;
        if (!started && WaitForSingleObject(m_event, timeoutMs) != WAIT_OBJECT_0) {
            CancelIoEx(device, &m_overlapped);
            DWORD ignored = 0;
            // Waiting here (bWait TRUE) keeps the buffer and the OVERLAPPED in use until the
            // cancelled transfer is really over.
            GetOverlappedResult(device, &m_overlapped, &ignored, TRUE);
            return false;
        }
        return GetOverlappedResult(device, &m_overlapped, transferred, FALSE) != FALSE;
    }

private:
    HANDLE m_event;
    OVERLAPPED m_overlapped{};
};

// Drops input reports that arrived before a request (late replies to earlier ones), so the
// reply read next belongs to the request about to be written.
void DropStaleInput(HANDLE device)
{
    BYTE buffer[iap::kIapReportLength];
    for (int i = 0; i < kMaxStaleReports; ++i) {
        Transfer transfer;
        if (!transfer.Ready())
            return;
        DWORD n = 0;
        BOOL started = ReadFile(device, buffer, sizeof buffer, &n, transfer.Overlapped());
        // An immediate completion means a report was already queued: it is dropped, and the next
        // one is read.
        if (started)
            continue;
        if (GetLastError() != ERROR_IO_PENDING)
            return;
        CancelIoEx(device, transfer.Overlapped());
        // A failed result means the cancel took effect with nothing queued, which ends the loop.
        if (!GetOverlappedResult(device, transfer.Overlapped(), &n, TRUE))
            return;
        // A report came in while the read was being cancelled: drop it too and look again.
    }
}

// Writes a command and reads its two confirmation bytes; true when both are 0.
bool IapRequest(HANDLE device, const BYTE* payload, DWORD length)
{
    DropStaleInput(device);
    if (!HidWriteReport(device, payload, &length))
        return false;
    // Starting from 0xFF makes a reply shorter than two bytes fail the check, because
    // HidReadReport copies only the bytes that arrived.
    BYTE reply[2] = {0xFF, 0xFF};
    DWORD replyLength = sizeof reply;
    if (!HidReadReport(device, reply, &replyLength))
        return false;
    return reply[0] == 0x00 && reply[1] == 0x00;
}

std::wstring Widen(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Configuration

bool HexPairToByte(const char* pair, BYTE* out)
{
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    // "A8" gives 0xA8; each character is checked on its own, so a NUL or any other non-digit
    // fails.
    const int high = nibble(pair[0]);
    const int low = nibble(pair[1]);
    if (high < 0 || low < 0)
        return false;
    *out = static_cast<BYTE>(high << 4 | low);
    return true;
}

// The expected layout is four hex digits of vendor id at 0, four of product id at 5, and the path
// text from 10; the bytes at 4 and 9 are not checked. "36A7,A887,mi_02" gives vendor 0x36A7,
// product 0xA887 and path mi_02.
DevCfg ParseDevCfg(std::string_view bytes)
{
    DevCfg result;
    if (bytes.size() > kDevCfgMaxBytes) {
        result.kind = DevCfg::Kind::Invalid;
        return result;
    }
    // Positions past the end read as NUL, which is no hexadecimal digit.
    char file[kDevCfgMaxBytes + 1] = {};
    std::copy(bytes.begin(), bytes.end(), file);
    BYTE vendor[2] = {0, 0};
    BYTE product[2] = {0, 0};
    if (!HexPairToByte(file + 0, &vendor[0]) || !HexPairToByte(file + 2, &vendor[1]) ||
        !HexPairToByte(file + 5, &product[0]) || !HexPairToByte(file + 7, &product[1])) {
        result.kind = DevCfg::Kind::Invalid;
        return result;
    }
    result.identity.vendorId = static_cast<std::uint16_t>(vendor[0] << 8 | vendor[1]);
    result.identity.productId = static_cast<std::uint16_t>(product[0] << 8 | product[1]);
    std::string text = bytes.size() > 10 ? std::string(bytes.substr(10)) : std::string();
    // A line end closing the file is not part of the path text.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    result.identity.pathText = text;
    // The result is Unused, not Invalid, when an id is zero or the path is empty, so the default
    // identity is taken without the invalid-file message.
    const bool complete =
        result.identity.vendorId != 0 && result.identity.productId != 0 && !text.empty();
    result.kind = complete ? DevCfg::Kind::Specified : DevCfg::Kind::Unused;
    return result;
}

// ---------------------------------------------------------------------------------------------
// State

bool UpgradeState::SetImage(std::span<const std::uint8_t> image)
{
    std::lock_guard lock(m_mutex);
    // An image larger than the state's buffer is refused before anything changes.
    if (image.size() > m_image.size())
        return false;
    std::fill(m_image.begin(), m_image.end(), 0);
    std::copy(image.begin(), image.end(), m_image.begin());
    // Rounded up to whole 4-byte words over the zero fill: 53,761 bytes give 53,764. A size up to
    // 0x10000 never rounds past it, because 0x10000 is itself a multiple of 4.
    m_imageLength = (image.size() + 3) / 4 * 4;
    return true;
}

std::vector<std::uint8_t> UpgradeState::ImageCopy(std::size_t* length) const
{
    std::lock_guard lock(m_mutex);
    *length = m_imageLength;
    // The whole zero-padded buffer is returned; only its first *length bytes are sent.
    return m_image;
}

void UpgradeState::SetIdentity(bool fromFile, DeviceIdentity identity)
{
    std::lock_guard lock(m_mutex);
    m_useFile = fromFile;
    m_file = std::move(identity);
}

bool UpgradeState::UsesFileIdentity() const
{
    std::lock_guard lock(m_mutex);
    return m_useFile;
}

DeviceIdentity UpgradeState::FileIdentity() const
{
    std::lock_guard lock(m_mutex);
    return m_file;
}

void UpgradeState::CloseDevice()
{
    // exchange makes the close happen once, even when two threads call this together.
    HANDLE handle = device.exchange(InvalidHandle());
    if (handle != InvalidHandle())
        CloseHandle(handle);
}

void UpgradeState::Reset()
{
    CloseDevice();
    progress = 0;
    std::lock_guard lock(m_mutex);
    std::fill(m_image.begin(), m_image.end(), 0);
    m_imageLength = 0;
    m_useFile = false;
    m_file = {};
}

int UpgradeState::StepProgressBelowTen()
{
    // Adds one only while the value is below 10. compare_exchange reloads value on failure, so a
    // concurrent store of 10 or more by the upgrade thread ends the loop. From 7 the call returns
    // 8; from 30 it returns 30.
    int value = progress.load();
    while (value < 10 && !progress.compare_exchange_weak(value, value + 1)) {
    }
    return progress.load();
}

UpgradeState& State()
{
    static UpgradeState state;
    return state;
}

// ---------------------------------------------------------------------------------------------
// Device search

int FindHidDevice(int mode)
{
    UpgradeState& state = State();
    // Any handle from an earlier search is closed first, so a failed search leaves no device open.
    state.CloseDevice();

    GUID guid;
    HidD_GetHidGuid(&guid);
    HDEVINFO set = SetupDiGetClassDevsW(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) {
        LogMessage("get HID device information fail!");
        return 0;
    }

    DeviceIdentity wanted;
    // Mode 1 looks for the boot-mode ids with no path check. Otherwise the ids and path text come
    // from DevCfg.ini when it named them, else from the application defaults.
    if (mode == 1) {
        wanted = {iap::kIapVendorId, iap::kIapProductId, {}};
        LogMessage("find USB_PID1");
    } else if (state.UsesFileIdentity()) {
        wanted = state.FileIdentity();
        LogMessage("find uAPP_PID");
    } else {
        wanted = {iap::kAppVendorId, iap::kAppProductId, iap::kAppPathText};
        LogMessage("find USB_PID2");
    }
    const std::wstring pathText = Widen(wanted.pathText);

    std::vector<HANDLE> matches;
    int retries = 0;
    for (DWORD index = 0;;) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        if (!SetupDiEnumDeviceInterfaces(set, nullptr, &guid, index, &data)) {
            // A failure other than the end of the list retries the same index, up to three times
            // in a row; the count resets after each success.
            if (GetLastError() == ERROR_NO_MORE_ITEMS || ++retries > kEnumRetries)
                break;
            LogMessage("HID device not recognized");
            continue;
        }
        retries = 0;
        DWORD required = 0;
        SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &required, nullptr);
        // The first call only asks for the size. The buffer is never smaller than the struct, so
        // setting cbSize stays inside it.
        std::vector<std::uint8_t> detailBuffer(std::max<DWORD>(required, sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)));
        auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(detailBuffer.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        // A missing detail ends the whole search with no device, after closing any match already
        // opened.
        if (required == 0 || !SetupDiGetDeviceInterfaceDetailW(set, &data, detail, required, nullptr, nullptr)) {
            LogMessage("get HID device detail information fail!");
            for (HANDLE h : matches)
                CloseHandle(h);
            SetupDiDestroyDeviceInfoList(set);
            return 0;
        }
        ++index;
        const std::wstring path = detail->DevicePath;
        // Opened for overlapped I/O, because every read and write goes through Transfer with its
        // time-out.
        HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OVERLAPPED, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            continue;
        HIDD_ATTRIBUTES attributes{};
        attributes.Size = sizeof attributes;
        if (!HidD_GetAttributes(handle, &attributes)) {
            CloseHandle(handle);
            continue;
        }
        // The path check is a case-sensitive substring search of the device path.
        const bool match = attributes.VendorID == wanted.vendorId &&
                           attributes.ProductID == wanted.productId &&
                           (mode == 1 || path.find(pathText) != std::wstring::npos);
        if (!match) {
            CloseHandle(handle);
            continue;
        }
        PHIDP_PREPARSED_DATA preparsed = nullptr;
        if (!HidD_GetPreparsedData(handle, &preparsed)) {
            LogMessage("could not get hid prepared data!");
        } else {
            HIDP_CAPS caps{};
            HidP_GetCaps(preparsed, &caps);
            HidD_FreePreparsedData(preparsed);
        }
        matches.push_back(handle);
        // The application device is taken at once; boot-mode devices are counted, since with
        // two of them on the bus there is no telling which receiver is which.
        if (mode != 1)
            break;
    }
    SetupDiDestroyDeviceInfoList(set);

    if (matches.empty()) {
        LogMessage("HID device not recognized");
        return 0;
    }
    if (matches.size() > 1) {
        LogMessage("%zu IAP devices connected, none is upgraded!", matches.size());
        for (HANDLE h : matches)
            CloseHandle(h);
        return 0;
    }
    LogMessage(mode == 1 ? "IAP device connected" : "APP device connected");
    // From here State() owns the handle, and CloseDevice releases it.
    state.device = matches.front();
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Reports

bool HidWriteReport(HANDLE device, const BYTE* payload, DWORD* length)
{
    // Every write is a full 513-byte report: byte 0 is report id 0, then comes the payload, then
    // zeros. A payload over 512 bytes is refused.
    BYTE report[iap::kIapReportLength] = {};
    if (*length > sizeof report - 1) {
        *length = 0;
        return false;
    }
    std::copy(payload, payload + *length, report + 1);
    Transfer transfer;
    DWORD written = 0;
    const bool ok = transfer.Ready() &&
                    transfer.Finish(device, WriteFile(device, report, sizeof report, &written, transfer.Overlapped()),
                                    kTransferTimeoutMs, &written) &&
                    written == sizeof report;
    if (!ok)
        *length = 0;
    return ok;
}

bool HidReadReport(HANDLE device, BYTE* output, DWORD* length)
{
    BYTE report[iap::kIapReportLength] = {};
    Transfer transfer;
    DWORD received = 0;
    const bool ok = transfer.Ready() &&
                    transfer.Finish(device, ReadFile(device, report, sizeof report, &received, transfer.Overlapped()),
                                    kTransferTimeoutMs, &received) &&
                    received >= 1;
    if (!ok) {
        *length = 0;
        return false;
    }
    // The report id byte is dropped. On entry *length is the room in output; on return it is the
    // number of bytes copied. Room 2 with 513 bytes received gives 2.
    const DWORD available = received - 1;
    *length = std::min(*length, available);
    std::copy(report + 1, report + 1 + *length, output);
    return true;
}

bool IapErase(HANDLE device)
{
    const BYTE erase[] = {iap::kCmdErase, 0x02, 0x00, 0x00};
    return IapRequest(device, erase, sizeof erase);
}

bool IapTransfer(HANDLE device, BYTE command, const BYTE* data, std::size_t length)
{
    // A length of zero or more than 0x10000 bytes is refused before any report goes out.
    if (length == 0 || length > iap::kMaxImageLength)
        return false;
    // Programming fills progress from 10 to 55 and verifying from 55 to 100, each by the share
    // done before the chunk. With 100 bytes, programming reports 10, 24, 38 and 53 before its
    // chunks of 32, 32, 32 and 4 bytes.
    const int base = command == iap::kCmdProgram ? 10 : 55;
    std::size_t remaining = length;
    std::uint16_t offset = 0;
    while (remaining > 0) {
        State().progress = static_cast<int>(45 * (length - remaining) / length) + base;
        const std::size_t n = std::min<std::size_t>(remaining, iap::kChunkBytes);
        BYTE payload[4 + iap::kChunkBytes] = {};
        payload[0] = command;
        // Each payload is the command, the chunk length, the offset's low byte, the offset's high
        // byte, then up to 32 image bytes.
        payload[1] = static_cast<BYTE>(n);
        payload[2] = static_cast<BYTE>(offset & 0xFF);
        payload[3] = static_cast<BYTE>(offset >> 8);
        std::copy(data + offset, data + offset + n, payload + 4);
        if (!IapRequest(device, payload, static_cast<DWORD>(4 + n)))
            return false;
        remaining -= n;
        // The last chunk of a 0x10000-byte image wraps the 16-bit offset to 0, but remaining is 0
        // by then and the loop ends.
        offset = static_cast<std::uint16_t>(offset + n);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Sequences

DWORD WINAPI UpgradeThreadProc(LPVOID parameter)
{
    auto* ui = static_cast<UpgradeUi*>(parameter);
    UpgradeState& state = State();
    ui->BeginProgress();
    // Reset to 0 after BeginProgress is posted; the timer then creeps it toward 10 until the erase
    // finishes.
    state.progress = 0;

    std::size_t length = 0;
    const std::vector<std::uint8_t> programImage = state.ImageCopy(&length);
    const std::vector<std::uint8_t> verifyImage = programImage;
    const HANDLE device = state.device.load();

    int error = kErrNone;
    bool verified = false;
    // Each stage runs only if the one before succeeded, and error names the failing stage unless a
    // failed closing write overwrites it.
    if (!IapErase(device)) {
        error = kErrErase;
    } else {
        state.progress = 10;
        if (!IapTransfer(device, iap::kCmdProgram, programImage.data(), length)) {
            error = kErrProgram;
        } else {
            state.progress = 55;
            if (!IapTransfer(device, iap::kCmdVerify, verifyImage.data(), length))
                error = kErrVerify;
            else
                verified = true;
        }
    }

    // The closing command is sent whatever happened before, after a failed stage too.
    const BYTE closing[] = {iap::kCmdClose, 0x02, 0x00, 0x00};
    DWORD closingLength = sizeof closing;
    const bool closed = HidWriteReport(device, closing, &closingLength);
    if (!closed)
        error = kErrClose;
    // A verified image whose closing command did not get through is not a success.
    const bool success = verified && closed;
    if (success) {
        // Sent only on success; its own result does not change the outcome.
        const BYTE done[] = {iap::kCmdSuccess, 0x01, 0x01};
        DWORD doneLength = sizeof done;
        HidWriteReport(device, done, &doneLength);
    }

    state.CloseDevice();
    // Set to 100 before the result is posted, so a progress tick that comes after the end reads
    // 100.
    state.progress = 100;
    ui->EndUpgrade(success, error);
    return 0;
}

// Runs on the start thread. Each exit that does not start an upgrade thread calls FailStart
// exactly once.
void RunStartSequence(UpgradeUi& ui, std::span<const std::uint8_t> image, const std::wstring& programFolder)
{
    UpgradeState& state = State();
    if (!state.SetImage(image)) {
        ui.FailStart();
        return;
    }
    // Refused before the receiver hears anything: its erase would come first and leave it blank.
    if (image.empty()) {
        LogMessage("firmware image is empty, not sent!");
        ui.FailStart();
        return;
    }
    if (image.size() > iap::kMaxImageLength) {
        LogMessage("firmware image of %zu bytes is too long for the 16-bit offset, not sent!",
                   image.size());
        ui.FailStart();
        return;
    }

    DevCfg config;
    std::string folder;
    textconv::EncodeUtf8(programFolder, folder);
    const std::filesystem::path file = std::filesystem::path(folder) / "DevCfg.ini";
    std::ifstream in(file, std::ios::binary);
    if (in) {
        std::string bytes;
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        in.seekg(0, std::ios::beg);
        // A file larger than kDevCfgMaxBytes is marked Invalid without being read.
        if (size > static_cast<std::streamoff>(kDevCfgMaxBytes)) {
            config.kind = DevCfg::Kind::Invalid;
        } else {
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            config = ParseDevCfg(bytes);
        }
        if (config.kind == DevCfg::Kind::Invalid)
            LogMessage("invalid configuration file,retrieve APP device with default parameters!");
    }
    if (config.kind == DevCfg::Kind::Specified) {
        state.SetIdentity(true, config.identity);
        LogMessage("retrieve APP device with the specified parameters!");
    } else {
        state.SetIdentity(false, {});
        LogMessage("retrieve APP device with default parameters!");
    }

    // When the application device is found, the jump feature report sends it into boot mode. That
    // report holds id 0, the command, the guard high and low bytes, and zeros up to 65 bytes. Its
    // handle is then closed, and after kJumpWaitMs the device is looked for again by the boot ids.
    // When it is not found, the receiver may already be in boot mode, so the boot ids are tried
    // directly.
    if (FindHidDevice(0)) {
        BYTE jump[iap::kJumpReportLength] = {};
        jump[1] = iap::kJumpCommand;
        jump[2] = iap::kJumpGuardHigh;
        jump[3] = iap::kJumpGuardLow;
        HidD_SetFeature(state.device.load(), jump, sizeof jump);
        // The receiver leaves application mode: its handle is of no further use.
        state.CloseDevice();
        Sleep(kJumpWaitMs);
        if (!FindHidDevice(1)) {
            LogMessage("no upgrade device was detected!");
            ui.FailStart();
            return;
        }
        LogMessage("succeeded in jumping to upgrade mode");
    } else if (!FindHidDevice(1)) {
        LogMessage("no upgrade device was detected!");
        ui.FailStart();
        return;
    }
    LogMessage("IAP device upgrade starts...");
    // The device handle stays in State() for the upgrade thread; if that thread cannot start, the
    // handle is closed here.
    if (!ui.StartUpgradeThread()) {
        state.CloseDevice();
        ui.FailStart();
    }
}

}  // namespace flintrel
