// The 21-byte light settings block of the pad and the headset, between the device's form and
// the page's: the page numbers light modes as its lighting panel does and counts speed up
// (0 slowest .. 4); the device holds an effect code and counts speed down.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace lightblock {

inline constexpr int kBytes = 21;
inline constexpr std::uint8_t kMaxSpeed = 4;

struct PageBlock {
    std::array<std::uint8_t, kBytes> bytes{};
    // Byte 1 holds a device code the effect code list lacks: it goes back as it came.
    bool rawEffect = false;
};

// Bytes as the device sent them into the page's form: byte 1 becomes the first index of its
// code in `effectCodes` (or stays raw), byte 3 becomes 4 - byte 3 (a byte above 4, which no
// speed gives, reads as the slowest, 0). Byte 0 and the device's own bytes are kept.
PageBlock FromDevice(const std::array<std::uint8_t, kBytes>& device, const std::vector<int>& effectCodes);

// The bytes to send: byte 1 the code of the page's mode (low byte; a mode past the list goes
// as it is), byte 3 = 4 - the speed (a speed above 4 goes as the fastest).
std::array<std::uint8_t, kBytes> ToDevice(const PageBlock& page, const std::vector<int>& effectCodes);

}  // namespace lightblock

class CHidTransport;
struct LightInfoRecord;

namespace lightblock {

// Where a model keeps its block: the profile index is byte 0 of the device's settings region;
// the block of profile p is read as readLength bytes at p x readStride (the first 21 used) and
// written as 21 bytes at slot s x 64.
struct Geometry {
    int readLength = kBytes;
    int readStride = 64;
};

// The page's copy of the block and its exchanges with the device, on the UI thread. The light
// thread reads only the published mode and speed.
class CSettingsBlock {
public:
    CSettingsBlock(CHidTransport& transport, Geometry geometry) : m_transport(transport), m_geometry(geometry) {}

    // The profile index and that profile's block, converted with `codes`. A closed transport or
    // a failed read keeps the block as it was and returns the failure.
    int Read(const std::vector<std::uint32_t>& codes, int* profile);
    // Sends the block to slot `slot` inside a 0x01 .. 0x02 sequence. Until a read has filled
    // the device's own bytes (0, 4, 9-20) it reads them first, and sends nothing when it cannot.
    // The first failing step's result, else 1.
    int Write(int slot, const std::vector<std::uint32_t>& codes);
    // Bytes 1, 2, 3, 5-8 from a light setting: mode, brightness, speed, colour cycle, colour.
    void SetLight(const LightInfoRecord& info);

    const PageBlock& Page() const { return m_block; }
    bool HasDeviceBytes() const { return m_fromDevice; }
    std::uint8_t Mode() const { return m_mode.load(std::memory_order_relaxed); }
    std::uint8_t Speed() const { return m_speed.load(std::memory_order_relaxed); }

private:
    int ReadDevice(std::array<std::uint8_t, kBytes>& out);
    void Publish();

    CHidTransport& m_transport;
    Geometry m_geometry;
    PageBlock m_block;
    bool m_fromDevice = false;
    std::atomic<std::uint8_t> m_mode{0};
    std::atomic<std::uint8_t> m_speed{0};
};

}  // namespace lightblock
