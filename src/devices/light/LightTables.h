// Constant tables of the software light effects, shared by every device page.
#pragma once

#include <array>
#include <cstdint>

namespace light {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

namespace detail {
inline constexpr std::array<std::uint8_t, 32> kRise = {
    1, 3, 5, 7, 10, 14, 18, 22, 26, 32, 38, 44, 50, 57, 65, 73,
    81, 89, 99, 109, 119, 129, 140, 152, 164, 176, 188, 200, 213, 227, 241, 255};
inline constexpr std::array<std::uint8_t, 32> kFall = {
    248, 234, 220, 206, 194, 182, 170, 158, 146, 134, 124, 114, 104, 94, 85, 77,
    69, 61, 53, 47, 41, 35, 29, 24, 20, 16, 12, 8, 6, 4, 2, 0};
inline constexpr std::array<std::uint8_t, 64> kBreathRise = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 16, 18, 20,
    22, 24, 27, 30, 33, 36, 39, 42, 45, 49, 53, 57, 61, 65, 69, 73,
    77, 81, 85, 89, 94, 99, 104, 109, 114, 119, 124, 129, 134, 140, 146, 152,
    158, 164, 170, 176, 182, 188, 194, 200, 206, 213, 220, 227, 234, 241, 248, 255};

constexpr std::array<Rgb, 256> MakeWheel()
{
    std::array<Rgb, 256> wheel{};
    for (int k = 0; k < 32; ++k) {
        const std::uint8_t u = kRise[k];
        const std::uint8_t d = kFall[k];
        wheel[k] = {255, u, 0};
        wheel[32 + k] = {d, 255, 0};
        wheel[64 + k] = {0, 255, u};
        wheel[96 + k] = {0, d, 255};
        wheel[128 + k] = {u, 0, 255};
        wheel[160 + k] = {255, 0, d};
    }
    // The tail repeats the start so that any byte is a valid position.
    for (int i = 192; i < 256; ++i) wheel[i] = wheel[i - 192];
    return wheel;
}

constexpr std::array<std::uint8_t, 128> MakeBreath128()
{
    std::array<std::uint8_t, 128> curve{};
    for (int k = 0; k < 64; ++k) {
        curve[k] = kBreathRise[k];
        curve[64 + k] = kBreathRise[63 - k];
    }
    return curve;
}

constexpr std::array<std::uint8_t, 96> MakeBreath96()
{
    std::array<std::uint8_t, 96> curve{};
    const auto full = MakeBreath128();
    for (int k = 0; k < 96; ++k) curve[k] = full[16 + k];
    return curve;
}

constexpr std::array<std::array<std::uint8_t, 15>, 15> MakeTickTable()
{
    std::array<std::array<std::uint8_t, 15>, 15> table{};
    for (auto& row : table) row = {8, 6, 4, 2, 1};
    return table;
}

constexpr std::array<std::array<std::uint8_t, 15>, 31> MakeKeyboardIntervals()
{
    std::array<std::array<std::uint8_t, 15>, 31> table{};
    for (auto& row : table) row = {8, 5, 3, 1, 0};
    table[2] = {12, 8, 5, 0, 0};
    table[17] = {3, 3, 3, 3, 0};
    table[19] = {3, 3, 3, 3, 0};
    table[30][10] = 8;
    table[30][11] = 5;
    table[30][12] = 3;
    table[30][13] = 1;
    return table;
}
}  // namespace detail

// One hue cycle in entries 0..191; 192..255 repeat 0..63.
inline constexpr std::array<Rgb, 256> ColorWheel = detail::MakeWheel();
// A breath: a rise of 64 levels and its mirror.
inline constexpr std::array<std::uint8_t, 128> BreathCurve128 = detail::MakeBreath128();
// The upper part of a breath (entries 16..111), for waves.
inline constexpr std::array<std::uint8_t, 96> BreathCurve96 = detail::MakeBreath96();
inline constexpr std::array<std::uint8_t, 5> BrightnessLevels = {0, 80, 135, 195, 255};
inline constexpr std::array<Rgb, 4> PresetColors = {
    Rgb{0, 255, 180}, Rgb{0, 255, 0}, Rgb{255, 255, 255}, Rgb{255, 0, 0}};
// Rows by light mode, columns by speed index: passes between frames, or for the blink
// renderers units of 200 ms. 0 renders every pass.
inline constexpr std::array<std::array<std::uint8_t, 15>, 15> LightTickTable =
    detail::MakeTickTable();
// The keyboard light thread's counted steps between frames, rows by light mode.
inline constexpr std::array<std::array<std::uint8_t, 15>, 31> kKeyboardIntervalTable =
    detail::MakeKeyboardIntervals();
// LED pairs of the chase-pairs effect, outside in.
inline constexpr std::array<std::array<std::uint8_t, 2>, 7> LedPairTable = {{
    {1, 14}, {2, 13}, {3, 12}, {4, 11}, {5, 10}, {6, 9}, {7, 8}}};

// Indices from profiles, light files and devices are clamped so no table is read past its end.
constexpr std::uint8_t BrightnessLevel(std::uint8_t index)
{
    return BrightnessLevels[index < 4 ? index : 4];
}
constexpr std::uint8_t BlinkUnits(std::uint8_t speed)
{
    return LightTickTable[0][speed < 14 ? speed : 14];
}
constexpr std::uint8_t KeyboardInterval(int row, std::uint8_t speed)
{
    return kKeyboardIntervalTable[row < 0 ? 0 : (row > 30 ? 30 : row)][speed < 14 ? speed : 14];
}

}  // namespace light
