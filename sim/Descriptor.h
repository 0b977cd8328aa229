// Report descriptors as data: a small item writer and the collections the models share.
// Items take the shortest encoding of their value, as device firmware tables usually do.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "sim/Types.h"

namespace sim::desc {

class Writer {
public:
    Writer& usagePage(std::uint16_t page) { return unsignedItem(0x04, page); }
    Writer& usage(std::uint32_t usage) { return unsignedItem(0x08, usage); }
    Writer& usageMin(std::uint32_t usage) { return unsignedItem(0x18, usage); }
    Writer& usageMax(std::uint32_t usage) { return unsignedItem(0x28, usage); }
    Writer& logicalMin(std::int32_t value) { return signedItem(0x14, value); }
    Writer& logicalMax(std::int32_t value) { return signedItem(0x24, value); }
    Writer& reportSize(std::uint32_t bits) { return unsignedItem(0x74, bits); }
    Writer& reportCount(std::uint32_t count) { return unsignedItem(0x94, count); }
    Writer& reportId(std::uint8_t id) { return unsignedItem(0x84, id); }
    Writer& input(std::uint32_t flags) { return unsignedItem(0x80, flags); }
    Writer& output(std::uint32_t flags) { return unsignedItem(0x90, flags); }
    Writer& feature(std::uint32_t flags) { return unsignedItem(0xB0, flags); }
    Writer& collection(std::uint8_t kind) { return unsignedItem(0xA0, kind); }
    Writer& endCollection()
    {
        m_bytes.push_back(0xC0);
        return *this;
    }
    Writer& append(const Bytes& other)
    {
        m_bytes.insert(m_bytes.end(), other.begin(), other.end());
        return *this;
    }
    const Bytes& bytes() const { return m_bytes; }

private:
    Writer& unsignedItem(std::uint8_t tag, std::uint32_t value);
    Writer& signedItem(std::uint8_t tag, std::int32_t value);
    Bytes m_bytes;
};

// Main item flags.
constexpr std::uint32_t kData = 0x00, kConstant = 0x01, kArray = 0x00, kVariable = 0x02,
                        kRelative = 0x04;
constexpr std::uint8_t kApplication = 0x01, kPhysical = 0x00;

// Top-level collections the models are built from. reportId 0 leaves the id out (a single
// collection interface without report ids).
Bytes bootMouse(std::uint8_t reportId);
Bytes bootKeyboard(std::uint8_t reportId);
Bytes systemControl(std::uint8_t reportId);
// Consumer control: one 16-bit array usage per report. The firmware's notification codes
// (0x401..0x11FF) are consumer usages of this array.
Bytes consumerControl(std::uint8_t reportId);
// The same codes laid out otherwise, as some firmware does: a constant byte, the code as a
// 16-bit array whose index 1 is usage 0x400 (0 is none), then an 8-bit array of the volume keys
// (index 1..3: 0xE2, 0xE9, 0xEA).
Bytes offsetNotifications(std::uint8_t reportId);
// The codes at the end of a long report: kLongNotifyPad constant bytes, then the 16-bit array
// usage of consumerControl; with its id byte the report is 66 bytes, the code past byte 63.
inline constexpr unsigned kLongNotifyPad = 63;
Bytes longNotifications(std::uint8_t reportId);
// The vendor command collection: page 0xFF1C usage 0x92, 63-byte input and output reports.
Bytes vendorCommand(std::uint8_t reportId);

// The headset's single interface: consumer collection with its consumer keys, the command
// reports and the 16-byte LED output report, all in one.
Bytes headsetInterface();

}  // namespace sim::desc
