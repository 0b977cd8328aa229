// A stand-in update package that the settings window downloads and starts. It notes each run
// in $CORVANE_TEST_PACKAGE_LOG and acts by $CORVANE_TEST_PACKAGE_MODE:
//   status  broadcasts "{1234567890}" (4, 57) then (1, 0) over the bus, as an installer does,
//           then lingers
//   silent  ends at once without a word
//   linger  stays until "<log>.release" exists or the log is gone (at most 20 s)
#include "platform/win32/win32.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

int main()
{
    const char* log = std::getenv("CORVANE_TEST_PACKAGE_LOG");
    const char* mode = std::getenv("CORVANE_TEST_PACKAGE_MODE");
    if (log != nullptr) {
        const int fd = ::open(log, O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd >= 0) {
            (void)!::write(fd, "run\n", 4);
            ::close(fd);
        }
    }
    const std::string how = mode == nullptr ? "silent" : mode;
    if (how == "status") {
        if (!bus::install_win32_bus()) {
            return 2;
        }
        const UINT message = RegisterWindowMessageW(L"{1234567890}");
        PostMessageW(HWND_BROADCAST, message, 4, 57);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        PostMessageW(HWND_BROADCAST, message, 1, 0);
    }
    if ((how == "status" || how == "linger") && log != nullptr) {
        const std::string release = std::string(log) + ".release";
        // Ends when released, or when the test's folder is gone.
        for (int i = 0; i < 2000 && ::access(release.c_str(), F_OK) != 0 && ::access(log, F_OK) == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return 0;
}
