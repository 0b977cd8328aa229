// The audio-light styles of the main window and the data it exchanges with two outside windows:
// the identity query of "VazoDovu" and the audio helper's levels.
#pragma once

#include <json/json.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "device_io/UserNotices.h"
#include "platform/dui/CDuiString.h"

namespace shell {

// One colour group: red, green and blue levels (0..9 as the audio-light window edits them).
struct AudioLightColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const AudioLightColor&) const = default;
};

// The current group and four named colour groups, kept in "AudioFile.json".
struct AudioLightStyles {
    static constexpr int kGroups = 4;
    std::uint8_t style = 0;
    CDuiString names[kGroups];
    AudioLightColor colors[kGroups];
};

// The default group names, used for a name left empty.
const wchar_t* DefaultGroupName(int group);

// "AudioLightInfo" as read: a missing or mistyped key reads as 0 or an empty name; integers keep
// their low 8 bits.
AudioLightStyles ReadAudioLightInfo(const Json::Value& info);
// The 17 keys of "AudioLightInfo".
Json::Value MakeAudioLightInfo(const AudioLightStyles& styles);

// Blocks exchanged by WM_COPYDATA: little-endian int32 values.
std::vector<std::uint8_t> EncodeInt32Block(const std::int32_t* values, std::size_t count, std::size_t bytes);
// Copies a received block into `values`; false (and nothing copied) when its size is not a whole
// number of int32 or larger than the buffer.
bool DecodeInt32Block(const void* data, std::size_t size, std::int32_t* values, std::size_t capacity);

// The 1,024-byte answer to "VazoDovu": constants, then the device-option table.
std::vector<std::uint8_t> MakeVazoDovuBlock();
// The style colour for the helper: red, green, blue of the current group (green 0 as 1), 40
// bytes. A style outside 0..3 reads as group 0.
std::vector<std::uint8_t> MakeStyleColorBlock(const AudioLightStyles& styles);

// What the main window keeps of the helper's levels.
struct AudioSpectrumState {
    static constexpr int kLevels = 500;
    static constexpr int kBands = 25;
    std::array<std::int32_t, kLevels> levels{};
    std::array<std::int32_t, kLevels> previous{};
    std::array<std::uint32_t, kBands> bands{};
    std::array<std::int32_t, 6> values{};
    int deliveries = 0;
};

// The band value becomes (band + the sum of the four values) / 4, in unsigned arithmetic.
void ComputeBandLevel(const std::uint32_t four[4], std::uint32_t& band);
// One delivery of levels already copied into state.levels: the differences to the previous
// levels, then for each of `keyboards` present keyboard entries the 25 bands. Returns true when
// a spectrum is due (every third delivery while a keyboard is present); `spectrum` then holds
// the bands followed by zeros.
bool ProcessAudioLevels(AudioSpectrumState& state, int keyboards, std::array<std::int32_t, 500>& spectrum);

// The main window's audio-light record, its file and the outside windows' state.
struct MainAudioLight {
    AudioLightStyles styles;
    Json::Value document;  // the "Device" member of the user's "AudioFile.json"
    CDuiString filePath;
    AudioSpectrumState spectrum;
    bool helperStopped = false;
    // Which failed saves of the styles file the user was told of (UI thread only).
    user_notices::FailureMemory told;
};

// Sends to outside windows give up after this long.
inline constexpr unsigned kOutsideSendTimeoutMs = 1500;
// The audio helper's window.
inline constexpr wchar_t kAudioHelperClass[] = L"DodaruvuriAudioRecord";
inline constexpr wchar_t kAudioHelperTitle[] = L"DodaruvuriAUDIORECORD";

}  // namespace shell
