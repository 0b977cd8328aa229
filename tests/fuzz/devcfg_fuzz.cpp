// "DevCfg.ini" (beside the updater, user-editable) through the updater's reader.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "updater/Upgrade.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const flintrel::DevCfg config = flintrel::ParseDevCfg(bytes);
    switch (config.kind) {
    case flintrel::DevCfg::Kind::Specified:
        // A named device has both ids and a path text that came from the file.
        if (config.identity.vendorId == 0 || config.identity.productId == 0 ||
            config.identity.pathText.empty() || config.identity.pathText.size() > size)
            std::abort();
        break;
    case flintrel::DevCfg::Kind::Invalid:
    case flintrel::DevCfg::Kind::Unused:
        break;
    }
    return 0;
}
