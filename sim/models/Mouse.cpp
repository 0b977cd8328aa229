// The mouse, on its cable and through its 2.4 GHz receiver.
//
// Settings and screen blocks lie at slot x 128 of their regions, 16 slots; byte 0 of the
// settings region is also the current slot. The key table names the mouse's eleven buttons at
// positions of the firmware's own order, which is not the configurator's key order.
#include <array>

#include "sim/Descriptor.h"
#include "sim/models/Models.h"

namespace sim::models {

namespace {

constexpr std::uint8_t kMacroUnits = 32;  // 4 KiB of macro memory

using KeyFunction = std::array<std::uint8_t, 3>;  // {kind, p1, p2}

// Firmware key order: buttons, wheel tilts, DPI keys, the side keys. Position 4 is unused.
const std::array<KeyFunction, kMouseKeyPositions> kKeyDefaults = {{
    {0x10, 0x01, 0x00},  // left
    {0x10, 0x02, 0x00},  // right
    {0x12, 0x01, 0x00},  // wheel tilt left
    {0x10, 0x04, 0x00},  // middle
    {0x00, 0x00, 0x00},  // no key
    {0x10, 0x08, 0x00},  // back
    {0x10, 0x10, 0x00},  // forward
    {0x13, 0x02, 0x00},  // DPI down
    {0x13, 0x03, 0x00},  // DPI cycle
    {0x13, 0x01, 0x00},  // DPI up
    {0x16, 0x90, 0x01},  // M8
    {0xA0, 0x1B, 0x00},  // game mode
    {0x14, 0x78, 0x02},  // fire: 120 ms, twice
    {0x12, 0x02, 0x00},  // wheel tilt right
}};

Bytes mouseInfo()
{
    Bytes info(34, 0);
    info[0] = 0x02;  // device class: mouse
    info[1] = 0x01;
    info[2] = 0x05;
    info[5] = kMouseKeyPositions;
    info[6] = kMacroUnits;
    info[7] = kMouseSlots;
    return info;
}

void put16(std::uint8_t* at, unsigned value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

Bytes mouseSettings()
{
    Bytes settings(kMouseSlots * 128u, 0);
    for (unsigned slot = 0; slot < kMouseSlots; ++slot) {
        std::uint8_t* block = &settings[slot * 128u];
        block[1] = static_cast<std::uint8_t>((slot + 3) % kMouseEffectCodeCount);
        block[2] = static_cast<std::uint8_t>(slot % 5);  // brightness index
        block[3] = 2;                                    // device speed
        block[4] = 0;                                    // direction
        block[5] = 0;                                    // colour cycle
        block[6] = 0xFF;                                 // red, green, blue
        block[7] = 0x40;
        block[8] = static_cast<std::uint8_t>(slot * 16);
        block[10] = 0xA1;                                // device data
        block[11] = 3;                                   // polling rate index
        block[12] = 1;                                   // active DPI stage
        block[13] = 1;                                   // lift-off
        // Eight DPI stages of 9 bytes: enabled, separate X/Y, X, Y, red, green, blue.
        static const unsigned dpis[8] = {400, 800, 1600, 3200, 6400, 12800, 26000, 50};
        for (unsigned stage = 0; stage < 8; ++stage) {
            std::uint8_t* s = block + 14 + 9 * stage;
            s[0] = stage < 5 ? 1 : 0;
            s[1] = 0;
            put16(s + 2, dpis[stage]);
            put16(s + 4, dpis[stage]);
            s[6] = static_cast<std::uint8_t>(0x20 * stage);
            s[7] = static_cast<std::uint8_t>(0xFF - 0x20 * stage);
            s[8] = 0x80;
        }
        put16(block + 86, 60);                           // sleep time, seconds
        put16(block + 88, 600);
        block[90] = 2;                                   // anti-shake
        block[91] = 1;                                   // sensor lift-off
        block[92] = 1;                                   // motion sync
        for (unsigned i = 99; i <= 103; ++i)             // device data
            block[i] = static_cast<std::uint8_t>(0xB0 + i - 99);
        block[105] = 0xC5;
        block[106] = 0xC6;
        for (unsigned i = 113; i <= 116; ++i)
            block[i] = static_cast<std::uint8_t>(0xD0 + i - 113);
    }
    settings[0] = 0;  // current slot
    return settings;
}

Bytes mouseScreen()
{
    Bytes screen(kMouseSlots * 128u, 0);
    for (unsigned slot = 0; slot < kMouseSlots; ++slot) {
        std::uint8_t* block = &screen[slot * 128u];
        block[0] = static_cast<std::uint8_t>((slot + 3) % kMouseEffectCodeCount);
        block[1] = static_cast<std::uint8_t>(slot % 5);
        block[2] = 2;
        block[3] = 0xFF;
        block[4] = 0x40;
        block[5] = static_cast<std::uint8_t>(slot * 16);
        block[6] = 1;     // screen mode
        block[7] = 3;     // frames uploaded
        put16(block + 8, 100);  // frame interval, ms
        block[11] = 0;    // language
        block[12] = 0xE7; // device data
    }
    return screen;
}

Bytes mouseKeys()
{
    Bytes keys(512, 0);
    for (std::size_t k = 0; k < kKeyDefaults.size(); ++k)
        for (std::size_t b = 0; b < 3; ++b)
            keys[k * 3 + b] = kKeyDefaults[k][b];
    return keys;
}

DeviceSpec mouseSpec(std::uint16_t product, const char* name, std::vector<UsbInterface> interfaces,
                     std::shared_ptr<Firmware> firmware)
{
    DeviceSpec spec;
    spec.vendorId = kMouseVendor;
    spec.productId = product;
    spec.version = 0x0102;
    spec.manufacturer = "Junova";
    spec.product = name;
    spec.serial = "";
    spec.interfaces = std::move(interfaces);
    spec.firmware = std::move(firmware);
    return spec;
}

}  // namespace

bool MouseFirmware::setBattery(std::uint8_t percent, bool charging)
{
    if (percent > 100)
        return false;
    return memory()->write("status", 0, Bytes{percent, static_cast<std::uint8_t>(charging ? 1 : 0)}) &&
           memory()->write("status", 4, percent);
}

Bytes MouseFirmware::pictureSlot(unsigned slot) const
{
    if (slot >= kMousePictureSlots)
        return {};
    return memory()->read("picture", slot * kMousePictureSlotBytes, kMousePictureSlotBytes).value_or(Bytes{});
}

Bytes MouseFirmware::pictureRgb(unsigned slot) const
{
    const Bytes raw = pictureSlot(slot);
    if (raw.empty())
        return {};
    Bytes rgb;
    rgb.reserve(static_cast<std::size_t>(kMouseScreenWidth) * kMouseScreenHeight * 3);
    for (int i = 0; i < kMouseScreenWidth * kMouseScreenHeight; ++i) {
        const unsigned value = static_cast<unsigned>(raw[2 * i]) << 8 | raw[2 * i + 1];
        rgb.push_back(static_cast<std::uint8_t>((value >> 11) << 3));
        rgb.push_back(static_cast<std::uint8_t>(((value >> 5) & 0x3F) << 2));
        rgb.push_back(static_cast<std::uint8_t>((value & 0x1F) << 3));
    }
    return rgb;
}

MouseScreenShown MouseFirmware::screenShown() const
{
    const Bytes slot = memory()->read("settings", 0, 1).value_or(Bytes{0});
    const Bytes block = memory()->read("screen", (slot[0] % kMouseSlots) * 128u, 12).value_or(Bytes(12, 0));
    return MouseScreenShown{block[6], block[7], static_cast<std::uint16_t>(block[8] | block[9] << 8)};
}

Bytes mouseKeyTable()
{
    return mouseKeys();
}

std::shared_ptr<DeviceMemory> mouseMemory()
{
    auto memory = std::make_shared<DeviceMemory>();
    memory->define("info", mouseInfo());
    memory->define("settings", mouseSettings());
    memory->define("screen", mouseScreen());
    memory->define("keys", mouseKeys());
    memory->define("macro", Bytes(kMacroUnits * 128u, 0));
    memory->define("shoot", Bytes(4096, 0));
    memory->define("light", Bytes(512, 0));
    memory->define("frame", Bytes(512, 0));
    memory->define("picture", Bytes(kMousePictureSlots * kMousePictureSlotBytes, 0));
    memory->define("clock", Bytes(8, 0));
    // Battery 85 %, not charging; the host fills the connection byte.
    memory->define("status", Bytes{85, 0, 0, 0, 85, 0, 0, 0});
    memory->define("version", Bytes{0x01, 0x23, 0, 0});
    return memory;
}

DeviceSpec mouseOnCable(std::shared_ptr<DeviceMemory> memory)
{
    EngineConfig config;
    config.framing = Framing::Sum;
    config.commandInterface = 1;
    config.notifyInterface = 1;
    config.notifyReportId = 3;
    config.notifyRelease = true;
    auto firmware = std::make_shared<MouseFirmware>(config, std::move(memory));
    Bytes vendor = desc::bootKeyboard(1);
    for (const Bytes& part : {desc::systemControl(2), desc::consumerControl(3), desc::vendorCommand(4)})
        vendor.insert(vendor.end(), part.begin(), part.end());
    return mouseSpec(kMouseCableProduct, "Gaming Mouse",
                     {{0, desc::bootMouse(0)}, {1, vendor}}, std::move(firmware));
}

DeviceSpec mouseReceiver(std::shared_ptr<DeviceMemory> memory)
{
    EngineConfig config;
    config.framing = Framing::Crc;
    config.commandInterface = 0;
    config.notifyInterface = 0;
    config.notifyReportId = 3;
    config.notifyRelease = true;
    config.receiver = true;
    auto firmware = std::make_shared<MouseFirmware>(config, std::move(memory));
    // Collections 1..5: mouse, keyboard, system control, consumer (notifications), vendor.
    Bytes all = desc::bootMouse(1);
    for (const Bytes& part : {desc::bootKeyboard(2), desc::systemControl(5), desc::consumerControl(3),
                              desc::vendorCommand(4)})
        all.insert(all.end(), part.begin(), part.end());
    return mouseSpec(kReceiverProduct, "2.4G Receiver", {{0, all}}, std::move(firmware));
}

}  // namespace sim::models
