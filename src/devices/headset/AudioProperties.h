// The headset's audio properties through the library binding: typed reads and writes over the
// page's property buffers, the fixed equaliser presets and the start-up defaults.
#pragma once

#include <array>
#include <climits>
#include <string>

#include "devices/headset/AudioSdk.h"

// A property called without a parameter buffer.
inline constexpr int kAudioNoChannel = INT_MIN;

// Bands 1 to 10 of the fixed presets 1 to 12 (index 0 is preset 1).
extern const std::array<std::array<int, 10>, 12> kEqPresetBands;
// "EQ_Slider1" .. "EQ_Slider10" for band 0 .. 9.
std::wstring EqBandName(int band);

class CAudioProperties {
public:
    explicit CAudioProperties(CAudioSdk& sdk) : m_sdk(sdk) {}

    // Each call zeroes the buffers it uses; reads parse the library's text with the buffer's
    // end as terminator. False when the call failed (out unchanged).
    bool ReadInt(const AudioDeviceRecord& device, const wchar_t* name, int channel, int& out);
    bool ReadLevel(const AudioDeviceRecord& device, const wchar_t* name, int channel, double& out);
    bool WriteInt(const AudioDeviceRecord& device, const wchar_t* name, int channel, int value);
    bool WriteLevel(const AudioDeviceRecord& device, const wchar_t* name, int channel, float value);

    // For every property that has a default: read it, and when the read fails write 0.
    void InitDefaultProperties();

private:
    bool Call(const AudioDeviceRecord& device, const wchar_t* name, int channel, int direction,
              unsigned char* value, unsigned char* param);
    bool Default(const AudioDeviceRecord& device, const wchar_t* name, int readChannel,
                 int writeChannel, bool level = false);

    CAudioSdk& m_sdk;
    alignas(8) unsigned char m_writeValue[kAudioBufferBytes] = {};
    alignas(8) unsigned char m_writeParam[kAudioBufferBytes] = {};
    alignas(8) unsigned char m_readValue[kAudioBufferBytes] = {};
    alignas(8) unsigned char m_readParam[kAudioBufferBytes] = {};
};
