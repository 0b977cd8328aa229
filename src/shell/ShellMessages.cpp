/*
 * Holds the program's message ids in function-local statics, created on first call, and fills them
 * with RegisterWindowMessageW.
 */
#include "shell/ShellMessages.h"

#include "platform/win32/win32.h"

namespace shell {

MessageIds& Messages()
{
    static MessageIds ids;
    return ids;
}

HookMessageIds& HookMessages()
{
    static HookMessageIds ids;
    return ids;
}

bool RegisterAppMessage()
{
    const UINT id = RegisterWindowMessageW(kAppName);
    Messages().app = id;
    // Registered ids lie in 0xC000–0xFFFF, so a failed call (0) gives false; the id is stored
    // either way.
    return id >= 0xC000 && id <= 0xFFFF;
}

void RegisterProgramMessages()
{
    MessageIds& m = Messages();
    m.installerStatus = RegisterWindowMessageW(kInstallerStatusName);
    m.installerQuit = RegisterWindowMessageW(kInstallerQuitName);
    m.lightBroadcast = RegisterWindowMessageW(kLightBroadcastName);
    m.lightControl = RegisterWindowMessageW(kLightControlName);
    m.deviceQuery = RegisterWindowMessageW(kDeviceQueryName);
    m.audioHelper = RegisterWindowMessageW(kAudioHelperName);
}

}  // namespace shell
