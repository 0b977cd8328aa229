// The desktop's _NET_WORKAREA and _NET_CURRENT_DESKTOP (set on the root window by whatever
// desktop runs) as the X11 host reads them. Input: the screen size (two u16), the current
// desktop (u32, as signed), then the property's 32-bit items.
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "platform/dui/UIHostX11Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const int width = 1 + in.u16() % 16384;
    const int height = 1 + in.u16() % 16384;
    const long desktop = static_cast<std::int32_t>(in.u32());
    std::vector<long> items;
    while (!in.empty()) items.push_back(static_cast<std::int32_t>(in.u32()));
    const RECT r = dui::x11::WorkAreaFromProperty(items.data(), items.size(), desktop, width, height);
    fuzz::expect(r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height, "work area inside the screen");
    fuzz::expect(r.right > r.left && r.bottom > r.top, "work area not empty");
    return 0;
}
