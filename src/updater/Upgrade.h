// The receiver upgrade: finding the receiver, the jump into its boot mode, and the erase,
// program and verify sequence over 513-byte reports. Runs on the dialog's worker threads; what
// the dialog must show goes through UpgradeUi, whose calls the dialog carries over to its own
// thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/wintypes.h"

namespace flintrel {

// Error numbers of the result line.
enum UpgradeErrorCode : int {
    kErrNone = 0,
    kErrErase = 14,
    kErrProgram = 15,
    kErrVerify = 16,
    kErrClose = 17,
};

inline constexpr std::size_t kImageBufferSize = 131072;

// What the upgrade needs of the dialog. Every call may come from a worker thread.
class UpgradeUi {
public:
    virtual ~UpgradeUi() = default;
    // The upgrade thread starts: timer 1 re-armed at 200 ms, the bar at 0.
    virtual void BeginProgress() = 0;
    // The upgrade thread ends: timer 1 killed, the bar at 100, the result line, timer 2 armed,
    // the start button enabled after a failure, the status broadcast (1 or 3).
    virtual void EndUpgrade(bool success, int errorCode) = 0;
    // The start sequence gave up: "upgrade fail!", the start button enabled, status 3, timer 2.
    virtual void FailStart() = 0;
    // Runs UpgradeThreadProc (with this object) on a new thread; false when it cannot start.
    virtual bool StartUpgradeThread() = 0;
};

struct DeviceIdentity {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string pathText;
};

// "DevCfg.ini" read by byte position.
struct DevCfg {
    enum class Kind {
        Invalid,   // too long, or a digit that is not hexadecimal: defaults, logged
        Unused,    // read, but a value is zero or the text empty: defaults
        Specified, // the file names the application-mode device
    };
    Kind kind = Kind::Unused;
    DeviceIdentity identity;
};
inline constexpr std::size_t kDevCfgMaxBytes = 20;
DevCfg ParseDevCfg(std::string_view bytes);

// Two hexadecimal digits (first the high nibble) into *out; false leaves *out alone.
bool HexPairToByte(const char* pair, BYTE* out);

// The process-wide upgrade state. The progress and the handle are atomic; the rest is taken
// under the lock.
class UpgradeState {
public:
    std::atomic<int> progress{0};
    std::atomic<HANDLE> device{reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1))};

    // Copies the image into the image buffer; length rounded up to a multiple of 4.
    bool SetImage(std::span<const std::uint8_t> image);
    // Zero-filled copy of the image buffer and the image length.
    std::vector<std::uint8_t> ImageCopy(std::size_t* length) const;
    void SetIdentity(bool fromFile, DeviceIdentity identity);
    bool UsesFileIdentity() const;
    DeviceIdentity FileIdentity() const;
    // Closes the device handle, if any, and marks it invalid.
    void CloseDevice();
    // Back to the state at start (tests).
    void Reset();

    // Timer 1: one step up while below 10, never past a value the upgrade thread set.
    int StepProgressBelowTen();

private:
    mutable std::mutex m_mutex;
    std::vector<std::uint8_t> m_image = std::vector<std::uint8_t>(kImageBufferSize, 0);
    std::size_t m_imageLength = 0;
    bool m_useFile = false;
    DeviceIdentity m_file;
};
UpgradeState& State();

// 0 application mode, 1 IAP mode. 1 when a matching device is open as State().device.
int FindHidDevice(int mode);

// Report transfers, each waiting at most 1,000 ms; on failure *length becomes 0.
bool HidWriteReport(HANDLE device, const BYTE* payload, DWORD* length);
bool HidReadReport(HANDLE device, BYTE* output, DWORD* length);
bool IapErase(HANDLE device);
bool IapTransfer(HANDLE device, BYTE command, const BYTE* data, std::size_t length);

// The start sequence (the body of CFlintrelDlg::StartUpgrade): image, "DevCfg.ini" in
// `programFolder`, device search, jump, and the start of the upgrade thread.
void RunStartSequence(UpgradeUi& ui, std::span<const std::uint8_t> image,
                      const std::wstring& programFolder);

// Thread entry of the upgrade; the parameter is the UpgradeUi.
DWORD WINAPI UpgradeThreadProc(LPVOID parameter);

// How long the start sequence waits for the receiver to come back in IAP mode (tests shorten
// nothing: this is the receiver's time).
inline constexpr DWORD kJumpWaitMs = 500;
inline constexpr DWORD kTransferTimeoutMs = 1000;

}  // namespace flintrel
