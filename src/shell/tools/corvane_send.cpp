// corvane-send NAME WPARAM LPARAM: posts the registered message NAME to every program of the
// user on the bus (as an installer does to end corvane: the quit name with 4 0).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win32/bus.h"
#include "platform/win32/win32.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: corvane-send NAME WPARAM LPARAM\n");
        return 2;
    }
    if (!bus::install_win32_bus()) {
        std::fprintf(stderr, "corvane-send: no bus to send on\n");
        return 1;
    }
    std::wstring name;
    for (const char* p = argv[1]; *p; ++p) name += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    const UINT id = RegisterWindowMessageW(name.c_str());
    if (id == 0) {
        std::fprintf(stderr, "corvane-send: cannot register %s\n", argv[1]);
        return 1;
    }
    DWORD recipients = BSM_APPLICATIONS;
    BroadcastSystemMessageW(BSF_POSTMESSAGE, &recipients, id, std::strtoull(argv[2], nullptr, 0),
                            static_cast<LPARAM>(std::strtoll(argv[3], nullptr, 0)));
    return 0;
}
