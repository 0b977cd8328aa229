/*
 * Sets the headset's audio SDK properties to defaults and carries reads and writes of integer and
 * level properties through the SDK's PropertyControl. Each call fills a zeroed parameter buffer
 * according to the channel: the surround record, a 32-bit channel number, or no buffer at all.
 * Reads and writes use separate value and parameter buffers held by the instance.
 */
#include "devices/headset/AudioProperties.h"

#include <cstring>

// Ten band values for each of the twelve EQ presets, one row per preset.
const std::array<std::array<int, 10>, 12> kEqPresetBands = {{
    {7, 11, 2, -3, -1, 4, 9, 12, 9, 5},
    {7, 11, 6, -3, -11, -1, 6, 13, 6, 13},
    {10, 4, 0, -3, -4, -3, -2, -1, 0, 0},
    {2, 1, -2, -3, -5, -7, 0, 4, 9, 8},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {7, 14, -13, -6, -1, 8, 13, 7, 2, 6},
    {14, 10, 4, 0, -4, -3, -1, 1, 2, 3},
    {2, 1, -2, -3, -5, -1, 7, 11, 15, 13},
    {8, 2, -4, -8, 1, 3, 8, 11, 14, 16},
    {-3, 4, 10, 0, -11, 3, 9, 13, 6, 0},
    {18, 14, 8, 2, -3, -6, -1, 2, 5, 6},
    {2, 1, -2, -4, -8, 4, 12, 16, 18, 15},
}};

// Bands count from 0 and names from 1: band 0 is L"EQ_Slider1" and band 9 is L"EQ_Slider10".
std::wstring EqBandName(int band) { return L"EQ_Slider" + std::to_wstring(band + 1); }

namespace {

// The surround property's parameter record.
// The parameter record of a property call: three 32-bit values, {-1, -1, 0} unless set.
struct SdkPropertyArg {
    int32_t values[3] = {-1, -1, 0};
};
// The surround property takes 4 as its first value.
constexpr SdkPropertyArg kSurroundArg{{4, -1, 0}};
// A channel value that Call recognises, so that it sends kSurroundArg instead of a channel number.
constexpr int kSurroundChannel = INT_MIN + 1;

}  // namespace

bool CAudioProperties::Call(const AudioDeviceRecord& device, const wchar_t* name, int channel,
                            int direction, unsigned char* value, unsigned char* param)
{
    // Every call starts from a zeroed buffer of kAudioBufferBytes, so any byte not set is 0.
    std::memset(param, 0, kAudioBufferBytes);
    if (channel == kSurroundChannel) {
        std::memcpy(param, kSurroundArg.values, sizeof kSurroundArg.values);
    } else if (channel != kAudioNoChannel) {
        const int32_t c = channel;
        // Example: channel -1 fills the first four bytes with 0xFF and leaves the rest 0.
        std::memcpy(param, &c, sizeof c);
    }
    void* valuePtr = value;
    void* paramPtr = param;
    // The SDK gets the address of each buffer pointer, and with no channel it gets no parameter at
    // all. A 0 return is success.
    return m_sdk.PropertyControl(device, name, &valuePtr, channel == kAudioNoChannel ? nullptr : &paramPtr,
                                 direction) == 0;
}

bool CAudioProperties::ReadInt(const AudioDeviceRecord& device, const wchar_t* name, int channel, int& out)
{
    // The value buffer is cleared first, so a reply shorter than the buffer parses with zeros
    // after it.
    std::memset(m_readValue, 0, sizeof m_readValue);
    if (!Call(device, name, channel, OSCONF_READ, m_readValue, m_readParam)) return false;
    out = ParseAudioInt(m_readValue, sizeof m_readValue);
    return true;
}

bool CAudioProperties::ReadLevel(const AudioDeviceRecord& device, const wchar_t* name, int channel, double& out)
{
    std::memset(m_readValue, 0, sizeof m_readValue);
    if (!Call(device, name, channel, OSCONF_READ, m_readValue, m_readParam)) return false;
    out = ParseAudioFloat(m_readValue, sizeof m_readValue);
    return true;
}

bool CAudioProperties::WriteInt(const AudioDeviceRecord& device, const wchar_t* name, int channel, int value)
{
    std::memset(m_writeValue, 0, sizeof m_writeValue);
    const int32_t v = value;
    std::memcpy(m_writeValue, &v, sizeof v);
    return Call(device, name, channel, OSCONF_WRITE, m_writeValue, m_writeParam);
}

bool CAudioProperties::WriteLevel(const AudioDeviceRecord& device, const wchar_t* name, int channel, float value)
{
    std::memset(m_writeValue, 0, sizeof m_writeValue);
    // The float's bytes are copied as they are, not converted to an integer.
    std::memcpy(m_writeValue, &value, sizeof value);
    return Call(device, name, channel, OSCONF_WRITE, m_writeValue, m_writeParam);
}

bool CAudioProperties::Default(const AudioDeviceRecord& device, const wchar_t* name, int readChannel,
                               int writeChannel, bool level)
{
    int ignored = 0;
    // A property that reads back is left as it is; only an unreadable one is written with 0 or
    // 0.0.
    if (ReadInt(device, name, readChannel, ignored)) return true;
    return level ? WriteLevel(device, name, writeChannel, 0.0f) : WriteInt(device, name, writeChannel, 0);
}

void CAudioProperties::InitDefaultProperties()
{
    const AudioDeviceRecord& p = m_sdk.m_playback;
    const AudioDeviceRecord& r = m_sdk.m_recording;
    Default(p, L"VirtualSurroundEffectControl", kSurroundChannel, kSurroundChannel);
    // Read with a zeroed parameter buffer, written without one.
    Default(r, L"Enable_ENC_LFX", 0, kAudioNoChannel);
    // Channel -1 goes in the parameter buffer for both the read and the write.
    Default(r, L"VolumeControl", -1, -1);
    Default(p, L"Enable_EQ_GFX", kAudioNoChannel, kAudioNoChannel);
    for (int band = 0; band < 10; ++band)
        Default(p, EqBandName(band).c_str(), kAudioNoChannel, kAudioNoChannel);
    for (const wchar_t* name : {L"Enable_RFX_GFX", L"RFX_ENVIRONMENT", L"RFX_ROOMSIZE"})
        Default(p, name, kAudioNoChannel, kAudioNoChannel);
    Default(r, L"MuteControl", kAudioNoChannel, kAudioNoChannel);
    // true: the scalar is written as the float 0.0.
    Default(r, L"VolumeScalarControl", -1, -1, true);
    // Channel 0 is passed, so a zeroed parameter buffer goes with both calls.
    Default(r, L"AAVolumeControl", 0, 0);
    Default(r, L"AAMuteControl", kAudioNoChannel, kAudioNoChannel);
    Default(r, L"AAVolumeScalarControl", 0, 0, true);
    Default(r, L"Enable_MAGICVOICE", kAudioNoChannel, kAudioNoChannel);
    Default(r, L"MagicVoice_Selection", kAudioNoChannel, kAudioNoChannel);
}
