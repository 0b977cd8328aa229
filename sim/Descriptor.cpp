/*
 * Builds HID report descriptors byte by byte. Writer emits each short item as a prefix byte (the
 * item tag with a size code of 1, 2 or 3 in its low two bits), followed by 1, 2 or 4 little-endian
 * data bytes chosen by the value's range. The free functions chain Writer calls into whole
 * top-level collections and return the finished bytes. Global items such as the logical range,
 * report size and report count stay in force for later main items, so each collection restates
 * only what changes.
 */
#include "sim/Descriptor.h"

namespace sim::desc {

// Picks the smallest size that holds the value. A zero value still gets one data byte, never the
// empty form. For example, usagePage(0x0C) gives 0x05 0x0C, usage(0x3FFF) gives 0x0A 0xFF 0x3F,
// and usagePage(0xFF1C) gives 0x06 0x1C 0xFF.
Writer& Writer::unsignedItem(std::uint8_t tag, std::uint32_t value)
{
    if (value <= 0xFF) {
        m_bytes.push_back(static_cast<std::uint8_t>(tag | 1));
        m_bytes.push_back(static_cast<std::uint8_t>(value));
    } else if (value <= 0xFFFF) {
        m_bytes.push_back(static_cast<std::uint8_t>(tag | 2));
        m_bytes.push_back(static_cast<std::uint8_t>(value));
        m_bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    } else {
        m_bytes.push_back(static_cast<std::uint8_t>(tag | 3));
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    return *this;
}

// Uses the same layout with signed ranges, so a reader that sign-extends gets the value back.
// logicalMax(255) does not fit one signed byte, so it takes two (0x26 0xFF 0x00) and stays
// positive. logicalMin(-32767) gives 0x16 0x01 0x80.
Writer& Writer::signedItem(std::uint8_t tag, std::int32_t value)
{
    if (value >= -128 && value <= 127) {
        m_bytes.push_back(static_cast<std::uint8_t>(tag | 1));
        m_bytes.push_back(static_cast<std::uint8_t>(value));
    } else if (value >= -32768 && value <= 32767) {
        m_bytes.push_back(static_cast<std::uint8_t>(tag | 2));
        m_bytes.push_back(static_cast<std::uint8_t>(value));
        m_bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    } else {
        m_bytes.push_back(static_cast<std::uint8_t>(tag | 3));
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i)));
    }
    return *this;
}

Bytes bootMouse(std::uint8_t reportId)
{
    Writer w;
    w.usagePage(0x01).usage(0x02).collection(kApplication);
    // A zero id writes no report-id item, so the reports carry no id byte.
    if (reportId)
        w.reportId(reportId);
    w.usage(0x01).collection(kPhysical);
    // Five buttons, three bits of padding.
    w.usagePage(0x09).usageMin(1).usageMax(5).logicalMin(0).logicalMax(1).reportSize(1).reportCount(5)
        .input(kData | kVariable);
    w.reportSize(3).reportCount(1).input(kConstant);
    // 16-bit X and Y for high-resolution sensors, 8-bit wheel.
    w.usagePage(0x01).usage(0x30).usage(0x31).logicalMin(-32767).logicalMax(32767).reportSize(16)
        .reportCount(2).input(kData | kVariable | kRelative);
    w.usage(0x38).logicalMin(-127).logicalMax(127).reportSize(8).reportCount(1)
        .input(kData | kVariable | kRelative);
    w.endCollection().endCollection();
    return w.bytes();
}

Bytes bootKeyboard(std::uint8_t reportId)
{
    Writer w;
    w.usagePage(0x01).usage(0x06).collection(kApplication);
    if (reportId)
        w.reportId(reportId);
    // Eight one-bit modifier fields and then one constant byte make up the first two bytes of the
    // input report; the six-byte key array comes after them.
    w.usagePage(0x07).usageMin(0xE0).usageMax(0xE7).logicalMin(0).logicalMax(1).reportSize(1)
        .reportCount(8).input(kData | kVariable);
    w.reportSize(8).reportCount(1).input(kConstant);
    w.usagePage(0x08).usageMin(1).usageMax(5).reportSize(1).reportCount(5).output(kData | kVariable);
    w.reportSize(3).reportCount(1).output(kConstant);
    w.usagePage(0x07).usageMin(0).usageMax(0xFF).logicalMin(0).logicalMax(0xFF).reportSize(8)
        .reportCount(6).input(kData | kArray);
    w.endCollection();
    return w.bytes();
}

Bytes systemControl(std::uint8_t reportId)
{
    Writer w;
    w.usagePage(0x01).usage(0x80).collection(kApplication).reportId(reportId);
    w.usageMin(0x81).usageMax(0x83).logicalMin(0).logicalMax(1).reportSize(1).reportCount(3)
        .input(kData | kVariable);
    w.reportSize(5).reportCount(1).input(kConstant);
    w.endCollection();
    return w.bytes();
}

Bytes consumerControl(std::uint8_t reportId)
{
    Writer w;
    w.usagePage(0x0C).usage(0x01).collection(kApplication);
    if (reportId)
        w.reportId(reportId);
    // One 16-bit array slot whose value is the usage itself, because logical 0..0x3FFF maps one to
    // one onto usages 0..0x3FFF.
    w.usageMin(0).usageMax(0x3FFF).logicalMin(0).logicalMax(0x3FFF).reportSize(16).reportCount(1)
        .input(kData | kArray);
    w.endCollection();
    return w.bytes();
}

Bytes offsetNotifications(std::uint8_t reportId)
{
    Writer w;
    w.usagePage(0x0C).usage(0x01).collection(kApplication).reportId(reportId);
    w.reportSize(8).reportCount(1).input(kConstant);
    // Usages 0x400..0x13FF are 0x1000 usages, and logical 1..0x1000 maps them in order: index 1 is
    // 0x400 and index 0x1000 is 0x13FF. Index 0 is outside the range.
    w.usageMin(0x400).usageMax(0x13FF).logicalMin(1).logicalMax(0x1000).reportSize(16).reportCount(1)
        .input(kData | kArray);
    // Logical 1..3 maps indexes 1, 2 and 3 onto the three listed usages in the order they are
    // listed.
    w.usage(0xE2).usage(0xE9).usage(0xEA).logicalMin(1).logicalMax(3).reportSize(8).reportCount(1)
        .input(kData | kArray);
    w.endCollection();
    return w.bytes();
}

Bytes longNotifications(std::uint8_t reportId)
{
    Writer w;
    w.usagePage(0x0C).usage(0x01).collection(kApplication).reportId(reportId);
    w.reportSize(8).reportCount(kLongNotifyPad).input(kConstant);
    w.usageMin(0).usageMax(0x3FFF).logicalMin(0).logicalMax(0x3FFF).reportSize(16).reportCount(1)
        .input(kData | kArray);
    w.endCollection();
    return w.bytes();
}

Bytes vendorCommand(std::uint8_t reportId)
{
    Writer w;
    w.usagePage(0xFF1C).usage(0x92).collection(kApplication).reportId(reportId);
    w.usage(0x01).logicalMin(0).logicalMax(0xFF).reportSize(8).reportCount(63).input(kData | kVariable);
    // The output report reuses the range, size and count set for the input just above; only the
    // local usage is new.
    w.usage(0x02).output(kData | kVariable);
    w.endCollection();
    return w.bytes();
}

Bytes headsetInterface()
{
    Writer w;
    w.usagePage(0x0C).usage(0x01).collection(kApplication);
    // Report 1: volume keys and the firmware's notification codes.
    w.reportId(1).usageMin(0).usageMax(0x3FFF).logicalMin(0).logicalMax(0x3FFF).reportSize(16)
        .reportCount(1).input(kData | kArray);
    // Report 4: the command reports.
    w.reportId(4).usagePage(0xFF1C).usage(0x01).logicalMin(0).logicalMax(0xFF).reportSize(8)
        .reportCount(63).input(kData | kVariable);
    w.usage(0x02).output(kData | kVariable);
    // Report 0xFF: LED levels.
    w.reportId(0xFF).usage(0x03).reportCount(16).output(kData | kVariable);
    w.endCollection();
    return w.bytes();
}

}  // namespace sim::desc
