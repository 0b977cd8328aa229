/*
 * Holds the keyboard's layout tables and builds the derived ones. The matrix, snake order, rings,
 * show pairs and pulse rise are written out; the other tables come from the builders in the
 * unnamed namespace, whose initialisers sit after kKeyMatrix and kLedOrder in this file so those
 * are set before being read. Two lookups find an LED in the matrix or in the snake.
 */
#include "devices/keyboard/KeyboardLayout.h"

namespace keyboard {

namespace {

// N marks a missing LED in the matrix, orders and trace frames; X an empty cell of the seven-row
// map and the show rows.
constexpr std::uint8_t N = kNoLed;
constexpr std::uint8_t X = kNoCell;

std::array<std::array<std::uint8_t, 7>, kMatrixColumns> MakeSevenRowMap()
{
    // Given for the edges; the columns between take the matrix column below an empty top row.
    std::array<std::array<std::uint8_t, 7>, kMatrixColumns> map{};
    // Each column gets an empty top row over its matrix column, with kNoLed turned into kNoCell:
    // column 3, {1, 23, 44, 65, 85, 20}, becomes {X, 1, 23, 44, 65, 85, 20}.
    for (int c = 0; c < kMatrixColumns; ++c) {
        map[c][0] = X;
        for (int r = 0; r < kMatrixRows; ++r) {
            const std::uint8_t led = kKeyMatrix[c][r];
            map[c][r + 1] = led == kNoLed ? X : led;
        }
    }
    // These four columns are replaced whole, dropping what the loop copied into them.
    map[0] = {X, X, X, X, X, X, 105};
    map[1] = {X, X, 21, 42, 63, 84, 106};
    map[2] = {X, 0, 22, 43, 64, 85, 107};
    map[22] = {X, 20, 41, X, 119, 118, X};
    return map;
}

constexpr std::array<std::uint8_t, kMatrixColumns * 6 + 2> MakeColumnSeeds()
{
    // Each column falls by 20 per row, wrapping within 0..189; columns start 24 apart.
    std::array<std::uint8_t, kMatrixColumns * 6 + 2> seeds{};
    const std::uint8_t first[3] = {72, 72, 120};
    for (int c = 0; c < kMatrixColumns; ++c) {
        // From column 3 the start is 120 plus 24 per column past 2, wrapped at 190: column 3
        // starts at 144, column 22 at 600 mod 190 = 30.
        int level = c < 3 ? first[c] : (120 + 24 * (c - 2)) % 190;
        for (int r = 0; r < 6; ++r) {
            seeds[6 * c + r] = static_cast<std::uint8_t>(level);
            // Adding 170 mod 190 takes 20 off with a wrap: column 0 runs 72, 52, 32, 12, 182, 162.
            // The last two bytes of the table stay 0.
            level = (level + 170) % 190;
        }
    }
    return seeds;
}

constexpr std::array<std::uint8_t, 171> MakeRunningPath()
{
    constexpr std::uint8_t lit[110] = {
        0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18, 19, 20, 41, 40, 39, 38, 37, 36, 35, 34,
        33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54,
        55, 56, 57, 58, 59, 60, 61, 119, 78, 77, 76, 75, 170, 74, 73, 72, 71, 70, 69, 68, 67, 66, 65, 64, 63, 84,
        170, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 118, 117, 116, 115, 114, 113, 112, 111,
        110, 109, 108, 107, 106, 105};
    std::array<std::uint8_t, 171> path{};
    // Steps 110 to 125 are kNoLed, and steps 126 to 170 hold 0.
    for (int i = 0; i < 171; ++i)
        path[i] = i < 110 ? lit[i] : (i < 126 ? kNoLed : 0);
    return path;
}

std::array<std::array<std::uint8_t, 12>, 52> MakeTraceRows()
{
    // Frames 2..49 draw the keys in the order of the snake, five at a time, two keys on.
    std::array<std::array<std::uint8_t, 12>, 52> rows{};
    for (auto& row : rows)
        for (auto& led : row)
            led = N;
    // The first two and last two frames are written out; every slot they leave unused keeps the N
    // fill.
    rows[0] = {N, 25, 26, 50, 51, N, N, N, N, N, N, N};
    rows[1] = {0, 26, 27, 50, 51, N, N, N, N, N, N, N};
    for (int f = 2; f < 50; ++f)
        for (int i = 0; i < 5; ++i)
            rows[f][i] = kLedOrder[(2 * f + i) % 107];
    rows[50] = {121, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, N};
    rows[51] = {51, 21, 22, 23, 24, 48, 49, 50, 120, N, N, N};
    return rows;
}

constexpr std::array<std::uint8_t, 104> MakeSparkleWeights()
{
    std::array<std::uint8_t, 104> weights{};
    // Stretches 0..99 over the 107 snake LEDs: weight 50 gives index 53, weight 99 index 105.
    for (int i = 0; i < 100; ++i)
        weights[i] = static_cast<std::uint8_t>(i * 107 / 100);
    // Indexes 107 to 110 fall on the N tail of kSparkleLeds.
    for (int i = 0; i < 4; ++i)
        weights[100 + i] = static_cast<std::uint8_t>(107 + i);
    return weights;
}

std::array<std::uint8_t, 111> MakeSparkleLeds()
{
    std::array<std::uint8_t, 111> leds{};
    for (int i = 0; i < 107; ++i)
        leds[i] = kLedOrder[i];
    for (int i = 107; i < 111; ++i)
        leds[i] = N;
    return leds;
}

constexpr std::array<std::array<std::uint8_t, 6>, 20> MakeShowRows()
{
    // A top-row key with the bottom-row key across the board, widening towards row 6.
    std::array<std::array<std::uint8_t, 6>, 20> rows{};
    for (int i = 0; i < 20; ++i) {
        rows[i] = {X, X, X, X, X, X};
        // Row i pairs top-row LED i with LED 118 - i, and from i = 16 takes LED 21 + i instead, so
        // row 16 is {37, 102}.
        rows[i][0] = static_cast<std::uint8_t>(i < 16 ? i : 21 + i);
        rows[i][1] = static_cast<std::uint8_t>(118 - i);
    }
    // Rows 0, 6 and 19 are then set directly; row 19 replaces the computed {40, 99}.
    rows[0] = {0, 118, X, X, X, X};
    rows[6] = {6, 112, 24, 97, 42, 119};
    rows[19] = {31, 94, X, X, X, X};
    return rows;
}

}  // namespace

// Column-major, with N where a cell has no LED.
const std::array<std::array<std::uint8_t, kMatrixRows>, kMatrixColumns> kKeyMatrix = {{
    {N, 120, 121, 122, 123, 124}, {N, 21, 42, 63, 84, 105},   {0, 22, 43, 64, 102, 106},
    {1, 23, 44, 65, 85, 20},      {2, 24, 45, 66, 86, 107},   {3, 25, 46, 67, 87, 126},
    {4, 26, 47, 68, 88, 127},     {18, 27, 48, 69, 89, 108},  {5, 28, 49, 70, 90, 128},
    {6, 29, 50, 71, 91, 129},     {7, 30, 51, 72, 92, 109},   {8, 31, 52, 73, 93, 125},
    {9, 32, 53, 74, 94, 110},     {10, 33, 54, 62, 100, 111}, {11, 34, 55, 75, 19, 130},
    {12, 101, 103, 79, 95, 112},  {13, 35, 56, 82, 80, 113},  {14, 36, 57, 83, 96, 114},
    {15, 37, 58, 17, 81, 115},    {N, 38, 59, 76, 97, 116},   {N, 39, 60, 77, 98, 104},
    {N, 40, 61, 78, 99, 117},     {N, 41, 16, 119, 118, 131},
}};

// The trace and sparkle builders take only the 107 LEDs before the N tail.
const std::array<std::uint8_t, 126> kLedOrder = {
    15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 21, 42, 63, 84, 105, 106, 107, 108, 109, 125,
    110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28,
    27, 26, 25, 24, 23, 22, 43, 64, 102, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99,
    78, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 65, 66, 67, 68, 69,
    70, 71, 72, 73, 74, 62, 75, 76, 77, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N};

const std::array<std::array<std::uint8_t, 12>, 12> kBands = {{
    {51, N, N, N, N, N, N, N, N, N, N, N},
    {30, 50, 71, 72, 52, 31, N, N, N, N, N, N},
    {8, 29, 49, 70, 91, 92, 93, 73, 53, 32, N, N},
    {7, 28, 48, 69, 90, 109, 94, 74, 54, 33, 9, 62},
    {6, 27, 47, 68, 89, 110, 95, 75, 55, 34, 10, 11},
    {5, 26, 46, 67, 88, 108, 111, 112, 56, 35, 12, 125},
    {4, 25, 45, 66, 87, 113, 96, 57, 36, 13, N, N},
    {3, 24, 44, 65, 86, 114, 115, 58, 37, 15, 14, N},
    {2, 23, 43, 64, 85, 107, 97, 76, 59, 38, N, N},
    {1, 22, 42, 63, 84, 106, 116, 98, 77, 60, 39, 102},
    {0, 21, 105, 117, 99, 78, 61, 40, N, N, N, N},
    {118, 119, 41, N, N, N, N, N, N, N, N, N},
}};

const std::array<std::array<std::uint8_t, 7>, kMatrixColumns> kSevenRowMap = MakeSevenRowMap();

// Rises to 255 at index 24 and falls back to 0 at index 88; indexes 89 to 191 stay 0.
const std::array<std::uint8_t, 192> kPulseCurve = [] {
    constexpr std::uint8_t rise[89] = {
        0, 4, 8, 14, 22, 33, 45, 61, 77, 84, 100, 110, 120, 130, 140, 150, 158, 166, 175, 182, 191, 204, 220,
        234, 255, 248, 241, 234, 227, 220, 213, 206, 200, 194, 188, 182, 176, 170, 164, 158, 152, 146, 140, 134,
        129, 124, 119, 114, 109, 104, 99, 94, 89, 85, 81, 77, 73, 69, 65, 61, 57, 53, 49, 45, 42, 39, 36, 33,
        30, 27, 24, 22, 20, 18, 16, 14, 12, 10, 9, 8, 7, 6, 5, 4, 3, 2, 2, 1, 0};
    std::array<std::uint8_t, 192> curve{};
    for (int i = 0; i < 89; ++i)
        curve[i] = rise[i];
    return curve;
}();

const std::array<std::uint8_t, kMatrixColumns * 6 + 2> kColumnSeedLevels = MakeColumnSeeds();
const std::array<std::uint8_t, 171> kRunningPath = MakeRunningPath();
const std::array<std::array<std::uint8_t, 12>, 52> kTraceRows = MakeTraceRows();
const std::array<std::uint8_t, 104> kSparkleWeights = MakeSparkleWeights();
const std::array<std::uint8_t, 111> kSparkleLeds = MakeSparkleLeds();
const std::array<std::array<std::uint8_t, 6>, 20> kShowRows = MakeShowRows();
const std::array<std::array<std::uint8_t, 2>, 16> kShowPairs = {{
    {30, 94}, {31, 93}, {32, 92}, {33, 71}, {54, 50}, {74, 30}, {94, 31}, {93, 32},
    {92, 33}, {71, 54}, {50, 74}, {51, 73}, {52, 72}, {53, 51}, {73, 52}, {72, 53},
}};

bool FindInMatrix(int led, int& column, int& row)
{
    // Values from kNoLed up are refused, so an N cell never matches.
    if (led < 0 || led >= kNoLed)
        return false;
    // Column-major scan: a duplicate LED reports its lowest column; on false the outputs are left
    // untouched.
    for (int c = 0; c < kMatrixColumns; ++c)
        for (int r = 0; r < kMatrixRows; ++r)
            if (kKeyMatrix[c][r] == led) {
                column = c;
                row = r;
                return true;
            }
    return false;
}

std::uint8_t FindLedInOrder(int led)
{
    // Asked for every band entry on every frame: one lookup instead of a walk of the order.
    static const std::array<bool, 256> inOrder = [] {
        // Filled once, on the first call, from the snake's non-N entries; every other entry stays
        // false.
        std::array<bool, 256> table{};
        for (std::uint8_t entry : kLedOrder)
            if (entry != kNoLed)
                table[entry] = true;
        return table;
    }();
    return led >= 0 && led < kNoLed && inOrder[static_cast<std::size_t>(led)] ? static_cast<std::uint8_t>(led) : kNoLed;
}

}  // namespace keyboard
