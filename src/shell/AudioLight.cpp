#include "shell/AudioLight.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "device_io/JsonFileHelper.h"
#include "shell/DeviceTables.h"

namespace shell {

namespace {

constexpr const wchar_t* kDefaultNames[AudioLightStyles::kGroups] = {L"第一组", L"第二组", L"第三组", L"第四组"};
constexpr const char* kNameKeys[AudioLightStyles::kGroups] = {"nStyleName1", "nStyleName2", "nStyleName3",
                                                                "nStyleName4"};

std::string ColorKey(char channel, int group) { return std::string("nStyle") + channel + std::to_string(group); }

std::uint8_t Low8(const Json::Value& info, const std::string& key)
{
    return static_cast<std::uint8_t>(jsonread::Int(info, key.c_str()) & 0xFF);
}

void PutInt32(std::uint8_t* at, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    at[0] = static_cast<std::uint8_t>(u);
    at[1] = static_cast<std::uint8_t>(u >> 8);
    at[2] = static_cast<std::uint8_t>(u >> 16);
    at[3] = static_cast<std::uint8_t>(u >> 24);
}

}  // namespace

const wchar_t* DefaultGroupName(int group)
{
    return group >= 0 && group < AudioLightStyles::kGroups ? kDefaultNames[group] : L"";
}

AudioLightStyles ReadAudioLightInfo(const Json::Value& info)
{
    AudioLightStyles s;
    if (!info.isObject()) return s;
    s.style = Low8(info, "nAudioStyle");
    for (int g = 0; g < AudioLightStyles::kGroups; ++g) {
        s.names[g] = Utf8ToDuiString(jsonread::String(info, kNameKeys[g]));
        s.colors[g].red = Low8(info, ColorKey('R', g));
        s.colors[g].green = Low8(info, ColorKey('G', g));
        s.colors[g].blue = Low8(info, ColorKey('B', g));
    }
    return s;
}

Json::Value MakeAudioLightInfo(const AudioLightStyles& styles)
{
    Json::Value info(Json::objectValue);
    info["nAudioStyle"] = styles.style;
    for (int g = 0; g < AudioLightStyles::kGroups; ++g) {
        info[kNameKeys[g]] = WideToUtf8(styles.names[g].GetData());
        info[ColorKey('R', g)] = styles.colors[g].red;
        info[ColorKey('G', g)] = styles.colors[g].green;
        info[ColorKey('B', g)] = styles.colors[g].blue;
    }
    return info;
}

std::vector<std::uint8_t> EncodeInt32Block(const std::int32_t* values, std::size_t count, std::size_t bytes)
{
    std::vector<std::uint8_t> block(bytes, 0);
    for (std::size_t i = 0; i < count && (i + 1) * 4 <= bytes; ++i) PutInt32(block.data() + i * 4, values[i]);
    return block;
}

bool DecodeInt32Block(const void* data, std::size_t size, std::int32_t* values, std::size_t capacity)
{
    if (data == nullptr || size == 0 || size % 4 != 0 || size / 4 > capacity) return false;
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size / 4; ++i, p += 4) {
        const std::uint32_t u = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
                                std::uint32_t{p[3]} << 24;
        values[i] = static_cast<std::int32_t>(u);
    }
    return true;
}

std::vector<std::uint8_t> MakeVazoDovuBlock()
{
    std::int32_t v[256] = {2, 3, 0, 2};
    const std::vector<DeviceOptionRow>& rows = DeviceOptionTable();
    v[4] = static_cast<std::int32_t>(rows.size());
    for (std::size_t i = 0; i < rows.size() && 7 + 3 * i < 256; ++i) {
        v[5 + 3 * i] = rows[i].VendorId;
        v[6 + 3 * i] = rows[i].ProductId;
        v[7 + 3 * i] = rows[i].DeviceKind;
    }
    return EncodeInt32Block(v, 256, 1024);
}

std::vector<std::uint8_t> MakeStyleColorBlock(const AudioLightStyles& styles)
{
    const int group = styles.style < AudioLightStyles::kGroups ? styles.style : 0;
    const AudioLightColor& c = styles.colors[group];
    // The helper takes a green of 0 as "no colour".
    const std::int32_t v[3] = {c.red, c.green == 0 ? 1 : c.green, c.blue};
    return EncodeInt32Block(v, 3, 40);
}

void ComputeBandLevel(const std::uint32_t four[4], std::uint32_t& band)
{
    band = (band + four[0] + four[1] + four[2] + four[3]) / 4;
}

bool ProcessAudioLevels(AudioSpectrumState& state, int keyboards, std::array<std::int32_t, 500>& spectrum)
{
    ++state.deliveries;
    std::array<std::uint32_t, AudioSpectrumState::kLevels> diff{};
    for (int i = 0; i < AudioSpectrumState::kLevels; ++i) {
        // In 64 bits: the difference of two int32 values does not fit in 32.
        const long long d = std::llabs(static_cast<long long>(state.levels[i]) - state.previous[i]);
        diff[i] = static_cast<std::uint32_t>(std::min<long long>(d, std::numeric_limits<std::int32_t>::max()));
    }
    state.previous = state.levels;
    bool due = false;
    for (int k = 0; k < keyboards; ++k) {
        for (int b = 0; b < AudioSpectrumState::kBands; ++b) ComputeBandLevel(&diff[5 * b], state.bands[b]);
        if (state.deliveries > 2) {
            spectrum.fill(0);
            for (int b = 0; b < AudioSpectrumState::kBands; ++b) spectrum[b] = static_cast<std::int32_t>(state.bands[b]);
            state.deliveries = 0;
            due = true;
        }
    }
    return due;
}

}  // namespace shell
