// The keyboard's layout and animation tables: where each LED sits on the key matrix, the orders
// and rings the effects walk, and the curves and picks they use.
#pragma once

#include <array>
#include <cstdint>

namespace keyboard {

inline constexpr int kMatrixColumns = 23;
inline constexpr int kMatrixRows = 6;
inline constexpr std::uint8_t kNoLed = 170;    // in the key matrix and the LED orders
inline constexpr std::uint8_t kNoCell = 255;   // in the seven-row map and the show rows

// kKeyMatrix[c][r]: LED at column c, row r (row 0 on top).
extern const std::array<std::array<std::uint8_t, kMatrixRows>, kMatrixColumns> kKeyMatrix;
// A snake through the keys; 126 entries, the last 19 kNoLed.
extern const std::array<std::uint8_t, 126> kLedOrder;
// Rings around LED 51, 12 entries each.
extern const std::array<std::array<std::uint8_t, 12>, 12> kBands;
// The key matrix with one more row, staggered as the keys are.
extern const std::array<std::array<std::uint8_t, 7>, kMatrixColumns> kSevenRowMap;
extern const std::array<std::uint8_t, 192> kPulseCurve;
// 23 x 6 levels plus two zero bytes: SeedColumnLevels reads 6c + r for r up to 6.
extern const std::array<std::uint8_t, kMatrixColumns * 6 + 2> kColumnSeedLevels;
extern const std::array<std::uint8_t, 171> kRunningPath;
extern const std::array<std::array<std::uint8_t, 12>, 52> kTraceRows;
// A weight (rand mod 104) indexes kSparkleLeds, whose last four entries light nothing.
extern const std::array<std::uint8_t, 104> kSparkleWeights;
extern const std::array<std::uint8_t, 111> kSparkleLeds;
extern const std::array<std::array<std::uint8_t, 6>, 20> kShowRows;
extern const std::array<std::array<std::uint8_t, 2>, 16> kShowPairs;

// The first cell holding the LED, column by column; false when the matrix has none.
bool FindInMatrix(int led, int& column, int& row);
// The LED when the first 126 entries of the LED order hold it, else kNoLed.
std::uint8_t FindLedInOrder(int led);

}  // namespace keyboard
