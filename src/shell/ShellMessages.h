// The program's registered window messages, shared with other processes through the bus.
#pragma once

#include <atomic>

#include "device_io/HookMessages.h"
#include "platform/win32/wintypes.h"

namespace shell {

inline constexpr wchar_t kAppName[] = L"Dodaruvuri";
inline constexpr wchar_t kInstallerStatusName[] = L"{1234567890}";
inline constexpr wchar_t kInstallerQuitName[] = L"{4695579F-999A-41d4-9FAF-EFFCE93EBF15}";
inline constexpr wchar_t kLightBroadcastName[] = L"{4695579F-999A-41d4-9FAF-EFFCE93EBF16}";
inline constexpr wchar_t kLightControlName[] = L"{4695579F-999A-41d4-9FAF-EFFCE93EBF17}";
inline constexpr wchar_t kDeviceQueryName[] = L"{4695579F-999A-41d4-9FAF-EFFCE93EBF18}";
inline constexpr wchar_t kAudioHelperName[] = L"{4695579F-999A-41d4-9FAF-EFFCE93EBE19}";

// Ids of the names above; 0 until registered. Written once on the UI thread at start-up, read
// by every thread afterwards.
struct MessageIds {
    std::atomic<UINT> app{0};              // single instance: show and raise
    std::atomic<UINT> installerStatus{0};  // passed on to the settings window
    std::atomic<UINT> installerQuit{0};    // installer status; wParam 4 ends the program
    std::atomic<UINT> lightBroadcast{0};   // told to others when the light control changes
    std::atomic<UINT> lightControl{0};     // light control on or off from outside
    std::atomic<UINT> deviceQuery{0};      // request for the device identities
    std::atomic<UINT> audioHelper{0};      // to the audio helper window
};

MessageIds& Messages();
// The hook and game-event ids of the main window (all 24).
HookMessageIds& HookMessages();

// Registers kAppName; true when the id is a registered-message id.
bool RegisterAppMessage();
// Registers the six further names, in the order above.
void RegisterProgramMessages();

}  // namespace shell
