#include "devices/LightBlock.h"

namespace lightblock {

PageBlock FromDevice(const std::array<std::uint8_t, kBytes>& device, const std::vector<int>& effectCodes)
{
    PageBlock page;
    page.bytes = device;
    page.rawEffect = true;
    for (std::size_t i = 0; i < effectCodes.size() && i <= 0xFF; ++i) {
        if ((effectCodes[i] & 0xFF) == device[1]) {
            page.bytes[1] = static_cast<std::uint8_t>(i);
            page.rawEffect = false;
            break;
        }
    }
    page.bytes[3] = device[3] > kMaxSpeed ? 0 : static_cast<std::uint8_t>(kMaxSpeed - device[3]);
    return page;
}

std::array<std::uint8_t, kBytes> ToDevice(const PageBlock& page, const std::vector<int>& effectCodes)
{
    std::array<std::uint8_t, kBytes> out = page.bytes;
    const std::uint8_t mode = page.bytes[1];
    if (!page.rawEffect && mode < effectCodes.size())
        out[1] = static_cast<std::uint8_t>(effectCodes[mode] & 0xFF);
    const std::uint8_t speed = page.bytes[3] > kMaxSpeed ? kMaxSpeed : page.bytes[3];
    out[3] = static_cast<std::uint8_t>(kMaxSpeed - speed);
    return out;
}

}  // namespace lightblock
