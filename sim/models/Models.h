// The device models: identity, interfaces and memory as data, on the shared command engine.
// Each model lives in its own file; see sim/README.md for adding one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device_io/DeviceProtocol.h"
#include "sim/CommandEngine.h"
#include "sim/Firmware.h"

namespace sim::models {

// Ids of the match table the configurator knows.
inline constexpr std::uint16_t kMouseVendor = 0x36A7;
inline constexpr std::uint16_t kMouseCableProduct = 0xA888;
inline constexpr std::uint16_t kReceiverProduct = 0xA887;
inline constexpr std::uint16_t kPadVendor = 0x320F;
inline constexpr std::uint16_t kPadProduct = 0x1004;
inline constexpr std::uint16_t kHeadsetVendor = 0x0C76;
inline constexpr std::uint16_t kHeadsetProduct = 0x1630;
// The configurator's table has no keyboard ids; these are the simulator's own.
inline constexpr std::uint16_t kKeyboardVendor = 0x36A7;
inline constexpr std::uint16_t kKeyboardCableProduct = 0xA890;
inline constexpr std::uint16_t kKeyboardReceiverProduct = 0xA891;

// Notification codes of the consumer-page interface.
inline constexpr std::uint16_t kNotifyResync = 0x401;
inline constexpr std::uint16_t kNotifyKeyPressed = 0x403;

// A mouse or keyboard: the command engine plus what the user can do on the device itself.
class PeripheralFirmware : public CommandEngine {
public:
    using CommandEngine::CommandEngine;
    // The profile slot button: byte 0 of the settings region, notification 0x10 | slot.
    bool switchProfile(std::uint8_t slot);
    // The DPI button: byte 12 of the current slot's settings block, notification
    // 0x11 | stage << 4 | slot.
    bool switchDpiStage(std::uint8_t stage);
    bool pressKey() { return notify(kNotifyKeyPressed); }
    bool requestResync() { return notify(kNotifyResync); }
};

// The mouse: 16 settings and screen slots, a 14-position key table, a battery.
inline constexpr std::uint8_t kMouseSlots = 16;
inline constexpr std::uint8_t kMouseKeyPositions = 14;
// The firmware's light effects are codes 0 to 11.
inline constexpr std::uint8_t kMouseEffectCodeCount = 12;
// The colour screen: 50 picture slots of 0x20000 bytes (320 x 172 pixels in RGB565, high byte
// first, then zeros), written with command 0x31 at a 24-bit offset.
inline constexpr unsigned kMousePictureSlots = 50;
inline constexpr std::uint32_t kMousePictureSlotBytes = 0x20000;
inline constexpr int kMouseScreenWidth = 320;
inline constexpr int kMouseScreenHeight = 172;
// What the mouse's screen shows, from the screen block of the current slot.
struct MouseScreenShown {
    std::uint8_t oledMode = 0;
    std::uint8_t pictureCount = 0;
    std::uint16_t intervalMs = 0;
};
class MouseFirmware : public PeripheralFirmware {
public:
    using PeripheralFirmware::PeripheralFirmware;
    // Status bytes 0 (percent), 1 (charging) and 4 (the level the host passes on).
    bool setBattery(std::uint8_t percent, bool charging);
    // A picture slot's bytes (empty for a slot past the last).
    Bytes pictureSlot(unsigned slot) const;
    // A picture slot's 320 x 172 pixels as 8-bit red, green, blue (each 5- or 6-bit value
    // shifted up), row-major.
    Bytes pictureRgb(unsigned slot) const;
    MouseScreenShown screenShown() const;
};
// The mouse's default key table as command 0x07 returns it (512 bytes).
Bytes mouseKeyTable();

// The keyboard: 126 keys whose presses it reports, and a mode button beside the profile button.
inline constexpr std::uint8_t kKeyboardKeyCount = 126;
// The keyboard firmware's light effects are codes 0 to 30; 0xFE in a settings block hands the
// lights to the host's frames.
inline constexpr std::uint8_t kKeyboardEffectCodeCount = 31;
inline constexpr std::uint8_t kKeyboardHostFramesCode = 0xFE;
class KeyboardFirmware : public PeripheralFirmware {
public:
    using PeripheralFirmware::PeripheralFirmware;
    static bool knowsEffect(std::uint8_t code) { return code < kKeyboardEffectCodeCount || code == kKeyboardHostFramesCode; }
    // Device key `key` pressed (0x500 + key) and released (0x600 + key).
    bool keyDown(std::uint8_t key);
    bool keyUp(std::uint8_t key);
    bool tapKey(std::uint8_t key) { return keyDown(key) && keyUp(key); }
    // The host is to reload its profile template (0x402).
    bool requestTemplateReset() { return notify(kNotifyTemplateResetCode); }
    // The mode button: byte 17 of the current profile's settings block (at profile x 33),
    // notification 0x11 | mode << 4 | profile.
    bool switchMode(std::uint8_t mode);
    // The macro records of the macro region (events only, 4 bytes each); nothing when the
    // region holds no well-formed macro data block.
    std::optional<std::vector<Bytes>> macros() const;
};

// The mouse pad: four profiles of a 21-byte settings block at profile x 64, byte 0 of the
// region the current profile. Byte 0 of each block is its profile, byte 1 the effect code, 2 the
// brightness, 3 the speed (0 fastest), 5 the colour-cycle flag, 6-8 the colour; bytes 4 and
// 9-20 are the pad's own data (non-zero, different per profile).
inline constexpr std::uint8_t kPadProfiles = 4;
inline constexpr std::uint8_t kPadBlockBytes = 21;
class MousePadFirmware : public PeripheralFirmware {
public:
    using PeripheralFirmware::PeripheralFirmware;
    // The pad's effect button: effect code and speed byte of the current profile's block, then
    // a resynchronise request (0x401).
    bool changeEffect(std::uint8_t code, std::uint8_t speed);
};

// The headset: a settings region the host reads as 34 bytes at profile x 33 and writes as 21
// bytes at slot x 64, byte 0 the current profile; a battery status (command 0x1A, byte 4 the
// level); and 17-byte LED output reports (report id 0xFF): group 0x22 or 0x44, channel 0xAA-0xAC
// (red, green, blue of LEDs 0-6, bytes 4-10) or 0xAD-0xAF (LEDs 7-12, bytes 4-9).
inline constexpr std::uint8_t kHeadsetLeds = 13;
class HeadsetFirmware : public PeripheralFirmware {
public:
    using PeripheralFirmware::PeripheralFirmware;
    // The LED output reports received, in order.
    std::vector<Bytes> ledReports() const;
    void clearLedReports();
    // The levels the reports of `group` set so far: red, green, blue of LED 0, then LED 1 ...
    // (39 bytes, zero before any report).
    Bytes ledLevels(std::uint8_t group) const;
    // Status bytes 0 and 4.
    bool setBattery(std::uint8_t percent);

protected:
    bool otherOutput(DeviceContext& context, std::uint8_t interfaceNumber, const Bytes& report) override;

private:
    mutable std::mutex m_ledMutex;
    std::vector<Bytes> m_ledReports;
    Bytes m_levels[2] = {Bytes(3 * kHeadsetLeds, 0), Bytes(3 * kHeadsetLeds, 0)};
};

// Memory of one mouse or keyboard; share it between the cable and the receiver model to play
// one device reachable both ways.
std::shared_ptr<DeviceMemory> mouseMemory();
std::shared_ptr<DeviceMemory> keyboardMemory();

DeviceSpec mouseOnCable(std::shared_ptr<DeviceMemory> memory = mouseMemory());
DeviceSpec mouseReceiver(std::shared_ptr<DeviceMemory> memory = mouseMemory());
// `layout` Offset gives the notification collection another layout (see NotifyLayout).
DeviceSpec keyboardOnCable(std::shared_ptr<DeviceMemory> memory = keyboardMemory(),
                           NotifyLayout layout = NotifyLayout::Plain);
DeviceSpec keyboardReceiver(std::shared_ptr<DeviceMemory> memory = keyboardMemory());
DeviceSpec mousePad();
DeviceSpec mousePad(NotifyLayout layout);
DeviceSpec headset();

// "mouse", "receiver", "keyboard", "keyboard-receiver", "mousepad", "headset"; nothing for
// another name.
std::optional<DeviceSpec> byName(const std::string& name);
std::vector<std::string> names();

}  // namespace sim::models
