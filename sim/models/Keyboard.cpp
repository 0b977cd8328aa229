// The keyboard, on its cable and through its receiver.
#include <algorithm>
#include <array>

#include "sim/Descriptor.h"
#include "sim/models/Models.h"

namespace sim::models {

namespace {

using KeyFunction = std::array<std::uint8_t, 3>;  // {kind, p1, p2}

// Size of the macro memory in 128-byte units: keyboardMemory sizes the macro region as 32 x 128 =
// 4096 bytes and reports the unit count in info byte 6.
constexpr std::uint8_t kMacroUnits = 32;

// What the keys of the physical layout do out of the box, in layout order (the order the
// configurator's key matrix uses). Rows 18-20 and 104 are gaps of the matrix.
constexpr KeyFunction plain(std::uint8_t usage) { return {0x20, 0x00, usage}; }
// One entry per layout row, 126 in all, matching kKeyboardKeyCount; rows that repeat an earlier
// function give up their light slot to the extra keys.
const std::array<KeyFunction, 126> kLayoutDefaults = {{
    plain(0x29), plain(0x3A), plain(0x3B), plain(0x3C), plain(0x3D), plain(0x3E), plain(0x3F), plain(0x40),
    plain(0x41), plain(0x42), plain(0x43), plain(0x44), plain(0x45), plain(0x46), plain(0x47), plain(0x48),
    {0xA0, 0x1B, 0x00}, {0xA0, 0x24, 0x00}, plain(0), plain(0), plain(0), plain(0x35), plain(0x1E), plain(0x1F),
    plain(0x20), plain(0x21), plain(0x22), plain(0x23), plain(0x24), plain(0x25), plain(0x26), plain(0x27),
    plain(0x2D), plain(0x2E), plain(0x2A), plain(0x49), plain(0x4A), plain(0x4B), plain(0x53), plain(0x54),
    plain(0x55), plain(0x56), plain(0x2B), plain(0x14), plain(0x1A), plain(0x08), plain(0x15), plain(0x17),
    plain(0x1C), plain(0x18), plain(0x0C), plain(0x12), plain(0x13), plain(0x2F), plain(0x30), plain(0x31),
    plain(0x4C), plain(0x4D), plain(0x4E), plain(0x5F), plain(0x60), plain(0x61), plain(0x32), plain(0x39),
    plain(0x04), plain(0x16), plain(0x07), plain(0x09), plain(0x0A), plain(0x0B), plain(0x0D), plain(0x0E),
    plain(0x0F), plain(0x33), plain(0x34), plain(0x28), plain(0x5C), plain(0x5D), plain(0x5E), plain(0x8A),
    plain(0x8B), plain(0x90), plain(0x91), plain(0x88), {0x20, 0x02, 0x00}, plain(0x1D), plain(0x1B), plain(0x06),
    plain(0x19), plain(0x05), plain(0x11), plain(0x10), plain(0x36), plain(0x37), plain(0x38), {0x20, 0x20, 0x00},
    plain(0x52), plain(0x59), plain(0x5A), plain(0x5B), plain(0x87), plain(0x89), plain(0x64), plain(0x85),
    plain(0), {0x20, 0x01, 0x00}, {0x20, 0x08, 0x00}, {0x20, 0x04, 0x00}, plain(0x2C), {0x20, 0x40, 0x00},
    {0xA0, 0x01, 0x00}, plain(0x65),
    {0x20, 0x10, 0x00}, plain(0x50), plain(0x51), plain(0x4F), plain(0x62), plain(0x63), plain(0x58), plain(0x57),
    {0xD0, 0xA2, 0x01}, {0xD0, 0xA2, 0x02}, {0xD0, 0xA2, 0x03}, {0xD0, 0xA2, 0x04}, {0xD0, 0xA2, 0x05},
    {0x20, 0x80, 0x00},
}};

// Keys the layout has no place for (F13 to F15): the host must carry them through untouched.
const std::array<KeyFunction, 3> kExtraKeys = {{plain(0x68), plain(0x69), plain(0x6A)}};

// One key as the firmware lists it: the three function bytes go to the keys region and the slot
// byte to the slots region, both at the entry's index.
struct KeyEntry {
    KeyFunction function;
    std::uint8_t slot;  // light slot: the key's place in the light frame
};

// The firmware's own key order: by function value, the extra keys spread in between. A key's
// light slot is its first place in the layout, so the frame runs in layout order; the extra
// keys fill the slots the layout's repeated gap rows leave free.
std::vector<KeyEntry> keyboardKeyEntries()
{
    std::vector<KeyEntry> named;
    for (std::size_t row = 0; row < kLayoutDefaults.size(); ++row) {
        const KeyFunction& f = kLayoutDefaults[row];
        // Only the first row with a given function is kept, so a repeated function gets the slot
        // of its earliest row.
        const bool seen = std::any_of(named.begin(), named.end(), [&](const KeyEntry& e) { return e.function == f; });
        if (!seen)
            named.push_back({f, static_cast<std::uint8_t>(row)});
    }
    // std::array compares lexicographically, so entries order by kind, then p1, then p2.
    std::sort(named.begin(), named.end(), [](const KeyEntry& a, const KeyEntry& b) { return a.function < b.function; });
    // The slots no kept entry claims, ascending: the rows whose function repeats an earlier one.
    std::vector<std::uint8_t> freeSlots;
    for (unsigned s = 0; s < kLayoutDefaults.size(); ++s)
        if (std::none_of(named.begin(), named.end(), [&](const KeyEntry& e) { return e.slot == s; }))
            freeSlots.push_back(static_cast<std::uint8_t>(s));
    std::vector<KeyEntry> keys = named;
    for (std::size_t i = 0; i < kExtraKeys.size(); ++i)
        keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(40 * (i + 1)), KeyEntry{kExtraKeys[i], freeSlots.at(i)});
    return keys;
}

Bytes keyboardKeys()
{
    // 512 zero bytes; 126 entries of 3 bytes fill the first 378, and the rest reads as zero
    // functions.
    Bytes keys(512, 0);
    const std::vector<KeyEntry> entries = keyboardKeyEntries();
    for (std::size_t k = 0; k < entries.size(); ++k)
        std::copy(entries[k].function.begin(), entries[k].function.end(), keys.begin() + static_cast<std::ptrdiff_t>(k * 3));
    return keys;
}

Bytes keyboardSlots()
{
    // Same entry order as keyboardKeys, one byte per entry, so slots[k] is the light slot of the
    // key at keys[3k].
    Bytes slots(512, 0);
    const std::vector<KeyEntry> entries = keyboardKeyEntries();
    for (std::size_t k = 0; k < entries.size(); ++k)
        slots[k] = entries[k].slot;
    return slots;
}

Bytes keyboardSettings()
{
    // Block k at k x 33, 34 bytes; byte 0 of the region is the active profile.
    Bytes settings(512, 0);
    // Four profile blocks at 0, 33, 66 and 99; each block's 34-byte span overlaps the first byte
    // of the next, which none of these writes touch.
    for (unsigned p = 0; p < 4; ++p) {
        std::uint8_t* block = &settings[p * 33];
        block[1] = 0x03;  // effect code
        block[2] = 4;     // brightness
        block[3] = 2;     // speed, inverted
        block[6] = 0xFF;
        block[22] = 3;    // polling rate index
    }
    // Byte 0 of the region is also byte 0 of block 0; setting it last starts the keyboard on
    // profile 0.
    settings[0] = 0;
    return settings;
}

DeviceSpec keyboardSpec(std::uint16_t product, const char* name, Framing framing,
                        std::shared_ptr<DeviceMemory> memory, NotifyLayout layout = NotifyLayout::Plain)
{
    EngineConfig config;
    config.framing = framing;
    config.commandInterface = 1;
    config.notifyInterface = 1;
    config.notifyReportId = 3;
    // The receiver flag follows the framing: the Crc model is the receiver, the Sum model the
    // cable keyboard.
    config.receiver = framing == Framing::Crc;
    config.notifyLayout = layout;
    // Interface 1 collections: 1 keyboard or mouse, 2 system, 3 consumer, 4 vendor.
    Bytes second = framing == Framing::Crc ? desc::bootMouse(1) : desc::bootKeyboard(1);
    // The id 3 given here is the same as config.notifyReportId.
    const Bytes notifications = notificationCollection(layout, 3);
    for (const Bytes& part : {desc::systemControl(2), notifications, desc::vendorCommand(4)})
        second.insert(second.end(), part.begin(), part.end());
    DeviceSpec spec;
    spec.vendorId = kKeyboardVendor;
    spec.productId = product;
    spec.version = 0x0105;
    spec.manufacturer = "Junova";
    spec.product = name;
    // Interface 0 is a plain boot keyboard in both models; only interface 1 carries the command
    // and notification collections.
    spec.interfaces = {{0, desc::bootKeyboard(0)}, {1, second}};
    spec.firmware = std::make_shared<KeyboardFirmware>(config, std::move(memory));
    return spec;
}

}  // namespace

bool KeyboardFirmware::keyDown(std::uint8_t key)
{
    // Key 5 gives kNotifyKeyDownBase + 5; the sum is cast to the 16-bit notification code.
    return notify(static_cast<std::uint16_t>(kNotifyKeyDownBase + key));
}

bool KeyboardFirmware::keyUp(std::uint8_t key)
{
    return notify(static_cast<std::uint16_t>(kNotifyKeyUpBase + key));
}

bool KeyboardFirmware::switchMode(std::uint8_t mode)
{
    // The current profile is byte 0 of the settings region; a failed read rejects the press.
    auto slot = memory()->read("settings", 0, 1);
    // Mode and profile must each fit a nibble of the notification code; the write goes to byte 17
    // of the profile's block. Example: profile 1, mode 2 writes offset 1 x 33 + 17 = 50.
    if (mode > 0x0F || !slot || (*slot)[0] > 0x0F || !memory()->write("settings", (*slot)[0] * 33u + 17u, mode))
        return false;
    // Same example: 0x1100 | 2 << 4 | 1 = 0x1121, sent only after the write succeeded.
    return notify(static_cast<std::uint16_t>(0x1100 | mode << 4 | (*slot)[0]));
}

std::optional<std::vector<Bytes>> KeyboardFirmware::macros() const
{
    // The macro data block: a little-endian 16-bit marker at 0, total length at 2, record count at
    // 4, then one 16-bit record offset per record from kMacroBlockHeaderLength.
    const Bytes block = memory()->region("macro");
    auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(block[at] | block[at + 1] << 8); };
    if (block.size() < kMacroBlockHeaderLength || u16(0) != kMacroBlockMarker)
        return std::nullopt;
    const std::size_t length = u16(2);
    const std::size_t count = u16(4);
    // The length may not exceed the region and the offset table must fit inside it, or there is no
    // block. A count of zero passes and yields an empty list, not nothing.
    if (length > block.size() || kMacroBlockHeaderLength + 2 * count > length)
        return std::nullopt;
    std::vector<Bytes> records;
    for (std::size_t i = 0; i < count; ++i) {
        // Record offsets count from the start of the region; each record has a 4-byte header whose
        // first two bytes give its event count.
        const std::size_t at = u16(kMacroBlockHeaderLength + 2 * i);
        if (at + 4 > length)
            return std::nullopt;
        // Example: a record at 0x40 with 3 events ends at 0x40 + 4 + 12 = 0x50; any record past
        // the length discards the whole result.
        const std::size_t end = at + 4 + 4 * std::size_t{u16(at)};
        if (end > length)
            return std::nullopt;
        // Only the events are copied; the 4-byte record header is dropped.
        records.emplace_back(block.begin() + static_cast<std::ptrdiff_t>(at + 4),
                             block.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return records;
}

std::shared_ptr<DeviceMemory> keyboardMemory()
{
    auto memory = std::make_shared<DeviceMemory>();
    Bytes info(34, 0);
    info[0] = 0x01;  // device class: keyboard
    // Info byte 5 is the key count, 126, matching the entries keyboardKeyEntries builds.
    info[5] = kKeyboardKeyCount;
    info[6] = kMacroUnits;
    memory->define("info", info);
    memory->define("settings", keyboardSettings());
    memory->define("keys", keyboardKeys());
    memory->define("keys2", Bytes(512, 0));
    memory->define("slots", keyboardSlots());
    memory->define("macro", Bytes(kMacroUnits * 128u, 0));
    // Custom colour groups at group x 512.
    memory->define("light", Bytes(8 * 512, 0));
    memory->define("frame", Bytes(512, 0));
    memory->define("status", Bytes{0, 0, 0, 0, 90, 0, 0, 0});
    memory->define("version", Bytes{0x01, 0x05, 0, 0});
    return memory;
}

DeviceSpec keyboardOnCable(std::shared_ptr<DeviceMemory> memory, NotifyLayout layout)
{
    // Cable model: Sum framing and the caller's notification layout.
    return keyboardSpec(kKeyboardCableProduct, "Gaming Keyboard", Framing::Sum, std::move(memory), layout);
}

DeviceSpec keyboardReceiver(std::shared_ptr<DeviceMemory> memory)
{
    // Receiver model: Crc framing, always with the plain notification layout.
    return keyboardSpec(kKeyboardReceiverProduct, "2.4G Keyboard Receiver", Framing::Crc, std::move(memory));
}

}  // namespace sim::models
