/*
 * Converts the 21-byte light block between the device's form and the page's, and keeps the page's
 * copy in CSettingsBlock. Read fetches the profile index and that profile's block, converts it
 * with FromDevice and publishes mode and speed for the light thread. SetLight changes the page's
 * bytes, and Write converts them back with ToDevice and sends them. The device-owned bytes must
 * come from a read before the first write, so Write reads them itself when no read has happened
 * yet.
 */
#include "devices/LightBlock.h"

#include <algorithm>

#include "device_io/HidTransport.h"
#include "device_io/LightInfoRecord.h"

namespace lightblock {

PageBlock FromDevice(const std::array<std::uint8_t, kBytes>& device, const std::vector<int>& effectCodes)
{
    PageBlock page;
    page.bytes = device;
    page.rawEffect = true;
    // The first code whose low byte equals device byte 1 wins, and only indices up to 255 fit the
    // byte. With codes {0x10, 0x22} and device byte 0x22 the page holds 1; with no match the
    // device byte stays and is marked raw.
    for (std::size_t i = 0; i < effectCodes.size() && i <= 0xFF; ++i) {
        if ((effectCodes[i] & 0xFF) == device[1]) {
            page.bytes[1] = static_cast<std::uint8_t>(i);
            page.rawEffect = false;
            break;
        }
    }
    // Example: device speed 1 reads as 3, device 4 as 0, and device 7 as 0.
    page.bytes[3] = device[3] > kMaxSpeed ? 0 : static_cast<std::uint8_t>(kMaxSpeed - device[3]);
    return page;
}

std::array<std::uint8_t, kBytes> ToDevice(const PageBlock& page, const std::vector<int>& effectCodes)
{
    std::array<std::uint8_t, kBytes> out = page.bytes;
    const std::uint8_t mode = page.bytes[1];
    if (!page.rawEffect && mode < effectCodes.size())
        out[1] = static_cast<std::uint8_t>(effectCodes[mode] & 0xFF);
    // Example: page speed 3 sends 1; page speed 9 is clamped to 4 and sends 0.
    const std::uint8_t speed = page.bytes[3] > kMaxSpeed ? kMaxSpeed : page.bytes[3];
    out[3] = static_cast<std::uint8_t>(kMaxSpeed - speed);
    return out;
}

}  // namespace lightblock

namespace lightblock {

namespace {

std::vector<int> CodeList(const std::vector<std::uint32_t>& codes)
{
    return std::vector<int>(codes.begin(), codes.end());
}

}  // namespace

int CSettingsBlock::ReadDevice(std::array<std::uint8_t, kBytes>& out)
{
    if (!m_transport.IsOpen()) return kCmdNoReply;
    BYTE profile = 0;
    int result = m_transport.ReadRegion05(&profile, 1, 0);
    if (result != kCmdSuccess) return result;
    // The buffer is never shorter than 21 bytes, so copy_n below stays inside it even when
    // readLength is smaller.
    std::vector<BYTE> buffer(static_cast<std::size_t>(std::max(m_geometry.readLength, kBytes)), 0);
    result = m_transport.ReadRegion05(buffer.data(), m_geometry.readLength, profile * m_geometry.readStride);
    if (result != kCmdSuccess) return result;
    std::copy_n(buffer.begin(), kBytes, out.begin());
    out[0] = profile;
    return kCmdSuccess;
}

int CSettingsBlock::Read(const std::vector<std::uint32_t>& codes, int* profile)
{
    std::array<std::uint8_t, kBytes> device{};
    const int result = ReadDevice(device);
    if (result != kCmdSuccess) return result;
    m_block = FromDevice(device, CodeList(codes));
    m_fromDevice = true;
    Publish();
    if (profile) *profile = m_block.bytes[0];
    return kCmdSuccess;
}

int CSettingsBlock::Write(int slot, const std::vector<std::uint32_t>& codes)
{
    if (slot < 0 || slot > 0xFF) return kCmdOutOfRange;
    if (!m_fromDevice) {
        std::array<std::uint8_t, kBytes> device{};
        const int result = ReadDevice(device);
        if (result != kCmdSuccess) return result;
        // Only the device-owned bytes 0, 4 and 9-20 are taken; the page's mode, brightness, speed
        // and colour bytes stay as SetLight left them.
        m_block.bytes[0] = device[0];
        m_block.bytes[4] = device[4];
        std::copy(device.begin() + 9, device.end(), m_block.bytes.begin() + 9);
        m_fromDevice = true;
    }
    const std::array<std::uint8_t, kBytes> out = ToDevice(m_block, CodeList(codes));
    int first = kCmdSuccess;
    // Keeps the result of the first failing step, while the later steps still run.
    auto step = [&first](int result) {
        if (first == kCmdSuccess && result != kCmdSuccess) first = result;
    };
    if (m_transport.IsOpen()) step(m_transport.SendCommand01());
    // Slot s lands at offset s x 64, so slot 2 writes at 128; the 0..255 check above bounds it.
    step(m_transport.WriteBlock06(out.data(), kBytes, slot * 64));
    // The sequence is closed whatever happened inside it.
    step(m_transport.SendCommand02(0));
    return first;
}

void CSettingsBlock::SetLight(const LightInfoRecord& info)
{
    m_block.bytes[1] = info.SelectItem;
    m_block.bytes[2] = info.Light;
    m_block.bytes[3] = info.Speed;
    m_block.bytes[5] = info.MultiColor;
    m_block.bytes[6] = info.Red;
    m_block.bytes[7] = info.Green;
    m_block.bytes[8] = info.Blue;
    // The mode now counts as an index into the effect codes, so ToDevice converts it.
    m_block.rawEffect = false;
    Publish();
}

void CSettingsBlock::Publish()
{
    // Relaxed stores: the light thread needs only these two values, and nothing else is ordered by
    // them.
    m_mode.store(m_block.bytes[1], std::memory_order_relaxed);
    m_speed.store(m_block.bytes[3], std::memory_order_relaxed);
}

}  // namespace lightblock
