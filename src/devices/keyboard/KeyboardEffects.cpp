/*
 * Draws keyboard lighting effects frame by frame on a light::CLightEngine and lets key presses and
 * audio data steer them. StartEffect seeds the state an effect begins from. Each Render call draws
 * one frame of the effect it is given. OnKeyEvent, SetAudioSpectrum and SetAudioValues change that
 * state between frames. The renderers share m_phase, m_stepCounter, per-LED hues, fade marks and
 * counters, the key levels kept in the engine, and four bit planes in which ripples move one
 * column per call. Methods that take m_lock take it once, and the helpers they call, such as
 * ResetLocked, Rand and the renderers, run with it already held.
 */
#include "devices/keyboard/KeyboardEffects.h"

#include <algorithm>

namespace keyboard {

namespace {

using light::ColorWheel;
using light::Rgb;

// Copies the setting's single colour into an Rgb.
Rgb ColourOf(const LightInfoRecord& info) { return {info.Red, info.Green, info.Blue}; }

// Adapts int arguments to light::StepPhase, which takes bytes; a limit or step above 255 would be
// cut to its low byte by the casts.
std::uint8_t Step(std::uint8_t direction, int limit, std::uint8_t value, int step)
{
    return light::StepPhase(direction, static_cast<std::uint8_t>(limit), value, static_cast<std::uint8_t>(step));
}

// Effects with an operation of their own, and the interval row each is paced by.
constexpr int kIntervalRows[31] = {-1, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                   16, 17, 18, -1, 20, 21, 22, 23, 24, 25, 5,  23, 28, -2, 30};

// Bar height of an audio level: 600 for silence, 0 at the loudest.
int BarHeight(std::int32_t level)
{
    // Linear map of 0..2000 onto 600..0, so level 1000 gives 300; a level above 2000 makes h
    // negative and returns 500 instead.
    const int h = 600 - level * 600 / 2000;
    return h < 0 ? 500 : h;
}

}  // namespace

int EffectIntervalRow(int effect)
{
    // Any effect outside 0..30 reads as having no interval row, like the -1 entries for effects 0
    // and 19.
    return effect >= 0 && effect <= 30 ? kIntervalRows[effect] : -1;
}

int EffectInterval(int effect, int speed)
{
    const int row = EffectIntervalRow(effect);
    // -2 is the entry for effect 29, which gets a fixed 2 whatever the speed.
    if (row == -2)
        return 2;  // the audio bars keep their own pace
    // Effects with no row get 0; for the rest the speed is clamped to a byte before the lookup.
    if (row < 0)
        return 0;
    return light::KeyboardInterval(row, static_cast<std::uint8_t>(std::clamp(speed, 0, 255)));
}

CKeyboardEffects::CKeyboardEffects(light::CLightEngine& engine, std::function<std::uint8_t(int)> keyOfLed)
    : m_engine(engine), m_keyOfLed(std::move(keyOfLed))
{
    // Peaks start held (1); RenderAudioPeaks releases a held peak only once its column's bottom
    // LED is dark.
    m_peaks.fill(1);
}

void CKeyboardEffects::SeedRandom(std::uint32_t seed)
{
    Lock lock(m_lock);
    // Seeding also drops any custom source, so Rand returns to the internal generator and a seeded
    // sequence repeats.
    m_random.seed(seed);
    m_randomSource = nullptr;
}

void CKeyboardEffects::SetRandomSource(std::function<std::uint32_t()> source)
{
    Lock lock(m_lock);
    m_randomSource = std::move(source);
}

std::uint32_t CKeyboardEffects::Rand()
{
    // Without a custom source, values are masked to 0..32767, and callers take % 192 or % 104 of
    // them. It takes no lock itself; every caller in this file already runs under m_lock.
    return m_randomSource ? m_randomSource() : static_cast<std::uint32_t>(m_random() & 0x7FFF);
}

void CKeyboardEffects::SetLevel(int led, int level)
{
    // Clamping lets callers add or subtract freely: Level + 150 saturates at 255 and Level - 5
    // stops at 0.
    m_engine.SetKeyLevel(led, static_cast<std::uint8_t>(std::clamp(level, 0, 255)));
}

void CKeyboardEffects::Show(int led, Rgb colour, int scale)
{
    // scale is out of 256, so 255 gives just under the frame brightness; brightness 200 at scale
    // 128 gives 100.
    m_engine.SetLed(led, colour, static_cast<std::uint8_t>(m_brightness * scale / 256));
}

void CKeyboardEffects::ShowFull(int led, Rgb colour)
{
    m_engine.SetLed(led, colour, m_brightness);
}

void CKeyboardEffects::ShowWavePoint(int led, const LightInfoRecord& info, const std::uint8_t* curve, int k)
{
    // Multi-colour points take the k-th wheel colour at full brightness. Single-colour points keep
    // the set colour and take curve[k] as their brightness, so curve must hold at least k+1
    // entries.
    if (info.MultiColor)
        ShowFull(led, ColorWheel[k]);
    else
        Show(led, ColourOf(info), curve[k]);
}

Rgb CKeyboardEffects::EffectColour(const LightInfoRecord& info, int led) const
{
    // Multi-colour reads the wheel at this LED's own hue, which the renderers and key handlers
    // move.
    return info.MultiColor ? ColorWheel[m_hue[static_cast<std::size_t>(led)]] : ColourOf(info);
}

void CKeyboardEffects::ShowEffectColour(const LightInfoRecord& info, int led)
{
    // Brightness follows the LED's key level.
    Show(led, EffectColour(info, led), Level(led));
}

// --------------------------------------------------------------------------- state

void CKeyboardEffects::SetAudioSetting(const AudioLightSetting& setting)
{
    Lock lock(m_lock);
    // Stored under the lock; RenderAudio and its modes read it on every frame.
    m_audio = setting;
}

void CKeyboardEffects::SetAudioSpectrum(const std::int32_t* levels, int count)
{
    // Null or empty input leaves every level as it was.
    if (!levels || count <= 0)
        return;
    Lock lock(m_lock);
    // Bands past count keep their previous values; values are clamped to 0..2000, the range
    // BarHeight maps.
    const int n = std::min(count, kAudioBands);
    for (int i = 0; i < n; ++i)
        m_levels[static_cast<std::size_t>(i)] = std::clamp<std::int32_t>(levels[i], 0, 2000);
    // Loudness builds ripples only while the audio effect is selected in mode 2.
    if (Setting().info.SelectItem != kEffectAudio || m_audio.AudioMode != 2)
        return;
    int sum = 0;
    for (std::int32_t level : m_levels)
        sum += BarHeight(level);
    const int mean = sum / kAudioBands;
    // Each spectrum adds 0 for silence (mean 600) up to 25 for the loudest (mean 0). Three loud
    // spectra reach 75, past the threshold of 71, which clears the sum and starts a ripple from
    // LED 51 as a key press would.
    m_loudnessSum += 25 - mean * 25 / 600;
    if (m_loudnessSum >= 71) {
        m_loudnessSum = 0;
        SeedRippleAtKey(51, 1);
    }
}

void CKeyboardEffects::SetAudioValues(const std::int32_t* values, int count)
{
    if (!values || count <= 0)
        return;
    Lock lock(m_lock);
    // At most six values are kept; RenderExternalColor uses the first three.
    for (int i = 0; i < std::min(count, 6); ++i)
        m_external[static_cast<std::size_t>(i)] = values[i];
}

void CKeyboardEffects::ResetEffectState()
{
    Lock lock(m_lock);
    // ResetLocked needs the lock held, and this wrapper provides it.
    ResetLocked();
}

void CKeyboardEffects::ResetLocked()
{
    // Clears the shared frame state: phase, step counter, hues, fade marks, every key level, the
    // wave planes and the audio levels. m_counter, m_held, m_columnOffset and m_loudnessSum are
    // not touched here.
    m_phase = 0;
    m_stepCounter = 0;
    m_hue.fill(0);
    m_fade.fill(0);
    for (int i = 0; i < kLedCount; ++i)
        m_engine.SetKeyLevel(i, 0);
    for (auto& plane : m_planes)
        plane.fill(0);
    ClearAudioLevels();
}

void CKeyboardEffects::ClearAudioLevels()
{
    m_levels.fill(0);
    // Peaks go back to held (1), as after construction.
    m_peaks.fill(1);
}

void CKeyboardEffects::ClearHues()
{
    Lock lock(m_lock);
    m_hue.fill(0);
}

void CKeyboardEffects::SetPhase(std::uint8_t phase)
{
    Lock lock(m_lock);
    m_phase = phase;
}

void CKeyboardEffects::SpreadHues()
{
    // Gives neighbouring LEDs hues 33 apart on the 192-step wheel: 33, 66, 99, 132, 165, then 165
    // + 33 - 192 = 6, then 39 and so on.
    std::uint8_t hue = 33;
    for (int i = 0; i < kLedCount; ++i) {
        m_hue[static_cast<std::size_t>(i)] = hue;
        hue = static_cast<std::uint8_t>(hue >= 160 ? hue + 33 - 192 : hue + 33);
    }
}

void CKeyboardEffects::StartEffect(int effect)
{
    // Runs under the lock; each case seeds the state that effect's renderer reads.
    Lock lock(m_lock);
    switch (effect) {
    // Effect 13 starts from column 9 at bit 0x40 (row 6); effect 22 starts from column 1 at bit
    // 0x01 (row 0).
    case 13: SeedWaveCenter(); break;
    case 15: SeedColumnCounters(); break;
    case 16: SeedColumnLevels(); break;
    // The custom effect leaves its stored colours and hues untouched.
    case kEffectCustom: break;
    case 22: SeedWaveLeft(); break;
    // Every other effect, unknown numbers included, gets spread hues.
    default: SpreadHues(); break;
    }
}

void CKeyboardEffects::SeedWaveCenter()
{
    for (auto& plane : m_planes)
        plane[9] |= 0x40;
}

void CKeyboardEffects::SeedWaveLeft()
{
    for (auto& plane : m_planes)
        plane[1] |= 0x01;
}

void CKeyboardEffects::SeedColumnCounters()
{
    for (int c = 0; c < kMatrixColumns; ++c) {
        // Each column starts 8 lower and each row takes 35 more, with wrap. For column 0: 192 goes
        // to 157, 122, 87, 52, 17, then 17 - 35 wraps to 238, minus 63 gives 175, then 140.
        std::uint8_t a = static_cast<std::uint8_t>(192 - 8 * c);
        for (int r = 0; r < 7; ++r) {
            a = static_cast<std::uint8_t>(a - 35);
            if (a >= 192)
                a = static_cast<std::uint8_t>(a - 63);
            const std::uint8_t led = kSevenRowMap[c][r];
            // kNoCell marks map slots with no LED; hues step 7 per column.
            if (led != kNoCell) {
                m_counter[led] = a;
                m_hue[led] = static_cast<std::uint8_t>(7 * c);
            }
        }
    }
}

void CKeyboardEffects::SeedColumnLevels()
{
    for (int c = 0; c < kMatrixColumns; ++c)
        for (int r = 0; r < 7; ++r) {
            const std::uint8_t led = kSevenRowMap[c][r];
            if (led != kNoCell) {
                // Levels are read from kColumnSeedLevels with a stride of 6 per column.
                SetLevel(led, kColumnSeedLevels[static_cast<std::size_t>(6 * c + r)]);
                m_hue[led] = static_cast<std::uint8_t>(7 * c);
            }
        }
}

std::uint8_t CKeyboardEffects::Phase() const
{
    Lock lock(m_lock);
    return m_phase;
}

std::uint8_t CKeyboardEffects::Hue(int led) const
{
    Lock lock(m_lock);
    // Out-of-range LEDs read as 0.
    return led >= 0 && led < kLedCount ? m_hue[static_cast<std::size_t>(led)] : 0;
}

std::uint8_t CKeyboardEffects::FadeState(int led) const
{
    Lock lock(m_lock);
    return led >= 0 && led < kLedCount ? m_fade[static_cast<std::size_t>(led)] : 0;
}

std::uint8_t CKeyboardEffects::Plane(int plane, int column) const
{
    Lock lock(m_lock);
    // .at throws std::out_of_range for a bad plane or column, unlike the LED accessors, which
    // return 0.
    return m_planes.at(static_cast<std::size_t>(plane)).at(static_cast<std::size_t>(column));
}

std::int32_t CKeyboardEffects::AudioLevel(int band) const
{
    Lock lock(m_lock);
    return band >= 0 && band < kAudioBands ? m_levels[static_cast<std::size_t>(band)] : 0;
}

// --------------------------------------------------------------------------- wave planes

void CKeyboardEffects::LightWavePlanes(const LightInfoRecord& info)
{
    for (int c = 0; c < kMatrixColumns; ++c) {
        // A cell is lit if any plane holds its bit; bit r of a column byte is matrix row r.
        const std::uint8_t bits = m_planes[0][c] | m_planes[1][c] | m_planes[2][c] | m_planes[3][c];
        for (int r = 0; r < kMatrixRows; ++r) {
            const std::uint8_t led = kKeyMatrix[c][r];
            if (!(bits & (1 << r)) || led == kNoLed)
                continue;
            SetLevel(led, 255);
            if (info.MultiColor)
                m_hue[led] = static_cast<std::uint8_t>(Rand() % 192);
        }
    }
}

void CKeyboardEffects::ShiftWavePlanes()
{
    auto& p1 = m_planes[0];
    auto& p2 = m_planes[1];
    auto& p3 = m_planes[2];
    auto& p4 = m_planes[3];
    // Plane 0 copies each column into its left neighbour and moves its bits one row toward 0.
    // Plane 3 also copies left but moves bits toward higher rows, dropping bit 7. Planes 1 and 2
    // copy right, toward row 0 and toward higher rows. A bit at (c, r) in plane 0 thus reaches
    // (c-1, r) and (c, r-1) on the next call.
    p1[0] >>= 1;
    // Ascending order is needed for the left-moving planes. Column c-1 receives c's bits before c
    // is shifted or takes c+1's bits, so each bit moves one column per call. Descending order
    // would carry a bit across the whole row in one call.
    for (int c = 1; c < kMatrixColumns; ++c) {
        p1[c - 1] |= p1[c];
        p1[c] >>= 1;
    }
    p4[0] = static_cast<std::uint8_t>(p4[0] << 1);
    for (int c = 1; c < kMatrixColumns; ++c) {
        p4[c - 1] |= p4[c];
        p4[c] = static_cast<std::uint8_t>(p4[c] << 1);
    }
    // The right-moving planes start at column 22 and walk down for the same reason.
    p2[22] >>= 1;
    for (int c = 21; c >= 0; --c) {
        p2[c + 1] |= p2[c];
        p2[c] >>= 1;
    }
    p3[22] = static_cast<std::uint8_t>(p3[22] << 1);
    for (int c = 21; c >= 0; --c) {
        p3[c + 1] |= p3[c];
        p3[c] = static_cast<std::uint8_t>(p3[c] << 1);
    }
}

void CKeyboardEffects::ShiftWavePlanesSideways()
{
    // Line ripples use only planes 1 and 3, moved one column per call with rows unchanged; planes
    // 0 and 2 are emptied.
    m_planes[0].fill(0);
    m_planes[2].fill(0);
    auto& p4 = m_planes[3];
    auto& p2 = m_planes[1];
    // Rotating left moves column c+1 into c; the front column wraps around to index 22 and is
    // cleared there.
    std::rotate(p4.begin(), p4.begin() + 1, p4.end());
    p4[22] = 0;
    // The reverse rotation moves column c-1 into c for plane 1; the wrapped last column lands at 0
    // and is cleared.
    std::rotate(p2.rbegin(), p2.rbegin() + 1, p2.rend());
    p2[0] = 0;
}

void CKeyboardEffects::ReseedPlanes(int column, std::uint8_t bit)
{
    // Planes that together hold exactly this bit in this column, and nothing else anywhere.
    std::uint8_t all = 0;
    bool elsewhere = false;
    for (const auto& plane : m_planes)
        for (int c = 0; c < kMatrixColumns; ++c) {
            if (c == column)
                all |= plane[c];
            else
                elsewhere = elsewhere || plane[c];
        }
    // When the condition holds, the bit is copied into every plane, restarting all four
    // directions. If both 0x01 and 0x40 sit in column 9, all is 0x41 and neither call from
    // RenderCenterWaves fires. On fully empty planes all is 0 and nothing fires.
    if (all == bit && !elsewhere)
        for (auto& plane : m_planes)
            plane[column] |= bit;
}

void CKeyboardEffects::SeedRippleAtKey(int led, int action)
{
    int column = 0;
    int row = 0;
    // Only presses (action 1) start a ripple, and only from LEDs found in the matrix.
    if (action != 1 || !FindInMatrix(led, column, row))
        return;
    for (auto& plane : m_planes)
        plane[column] |= static_cast<std::uint8_t>(1 << row);
}

// --------------------------------------------------------------------------- reactive keys

void CKeyboardEffects::OnKeyEvent(int deviceKey, int action)
{
    // Only press (1) and release (2) are handled.
    if (action != 1 && action != 2)
        return;
    // The first LED whose key matches is taken, and without a mapping callback no key is handled.
    // The callback runs before OnReactiveKey takes the lock.
    for (int led = 0; led < kLedCount; ++led)
        if (m_keyOfLed && m_keyOfLed(led) == deviceKey) {
            OnReactiveKey(led, action);
            return;
        }
}

void CKeyboardEffects::OnReactiveKey(int led, int action)
{
    Lock lock(m_lock);
    // Only the reactive effects respond; their numbers match the Render cases 25, 8, 9 and 7.
    switch (Setting().info.SelectItem) {
    case 25:
        LightKeyNeighbours(led, action);
        break;
    case 8:
        SeedRippleAtKey(led, action);
        break;
    case 9:
        SeedLineRippleAtKey(led, action);
        break;
    case 7:
        MarkPressedKey(led, action);
        break;
    default:
        break;
    }
}

void CKeyboardEffects::MarkPressedKey(int led, int action)
{
    if (led < 0 || led >= kLedCount)
        return;
    // Fade 1 (press) makes RenderKeyFade raise the level 15 per frame, so a held key stays at 255.
    // Fade 2 (release) lowers it 5 per frame, which takes 51 frames from 255 to dark.
    m_fade[static_cast<std::size_t>(led)] = static_cast<std::uint8_t>(action);
    SetLevel(led, 255);
    m_hue[static_cast<std::size_t>(led)] = static_cast<std::uint8_t>(Rand() % 192);
}

namespace {

// Offsets in columns and rows from the pressed key, and the level change applied there.
struct Neighbour {
    int dc;
    int dr;
    int press;    // level added on a press
    int release;  // level taken on a release
};
// The four direct neighbours rise 150 on a press and drop only 15 on release. Cells two away
// vertically or diagonally move 90 each way, and cells two away sideways rise 60 and drop 90. A
// dark cell above a pressed key therefore goes to 150.
constexpr Neighbour kNeighbours[] = {
    {0, -1, 150, 15}, {0, 1, 150, 15},  {-1, 0, 150, 15}, {1, 0, 150, 15},  {0, -2, 90, 90},
    {0, 2, 90, 90},   {-1, -1, 90, 90}, {-1, 1, 90, 90},  {1, -1, 90, 90},  {1, 1, 90, 90},
    {-2, 0, 60, 90},  {2, 0, 60, 90},
};

std::uint8_t Cell(int column, int row)
{
    // Off-matrix positions read as kNoLed, so neighbour offsets past the edges are skipped.
    if (column < 0 || column >= kMatrixColumns || row < 0 || row >= kMatrixRows)
        return kNoLed;
    return kKeyMatrix[column][row];
}

}  // namespace

bool CKeyboardEffects::IsNearHeldKey(int column, int row, int led) const
{
    // Checks the cell and its twelve neighbour offsets for any held LED other than led, so a
    // release does not dim light that another held key still keeps up.
    auto heldOther = [&](std::uint8_t cell) { return cell != kNoLed && cell != led && m_held[cell]; };
    if (heldOther(Cell(column, row)))
        return true;
    for (const Neighbour& n : kNeighbours)
        if (heldOther(Cell(column + n.dc, row + n.dr)))
            return true;
    return false;
}

void CKeyboardEffects::LightKeyNeighbours(int led, int action)
{
    int column = 0;
    int row = 0;
    if (!FindInMatrix(led, column, row))
        return;
    if (action == 1) {
        // Fade 1 on the key and its neighbours makes RenderKeyFade keep raising them while the key
        // is held.
        m_fade[led] = 1;
        m_held[led] = 1;
        SetLevel(led, 255);
        for (const Neighbour& n : kNeighbours) {
            const std::uint8_t cell = Cell(column + n.dc, row + n.dr);
            if (cell == kNoLed)
                continue;
            // Levels add, so keys pressed close together overlap and saturate at 255.
            SetLevel(cell, Level(cell) + n.press);
            m_fade[cell] = 1;
        }
    } else if (action == 2) {
        for (const Neighbour& n : kNeighbours) {
            const int c = column + n.dc;
            const int r = row + n.dr;
            const std::uint8_t cell = Cell(c, r);
            // Cells still near another held key keep both their level and their fade mark.
            if (cell == kNoLed || IsNearHeldKey(c, r, led))
                continue;
            SetLevel(cell, Level(cell) - n.release);
            m_fade[cell] = 2;
        }
        // The key itself starts fading only if no other held key is next to it; m_held is cleared
        // after the checks, which already skip led itself.
        if (!IsNearHeldKey(column, row, led))
            m_fade[led] = 2;
        m_held[led] = 0;
    }
}

// --------------------------------------------------------------------------- renderers

bool CKeyboardEffects::Render(int effect)
{
    Lock lock(m_lock);
    // The setting is copied once, so every renderer in this frame works from the same values.
    const LightInfoRecord info = Setting().info;
    // One snapshot per frame: every LED of it takes the same brightness.
    m_brightness = light::BrightnessLevel(info.Light);
    switch (effect) {
    case 1: RenderColumnWave(info); break;
    case 2: RenderColumnFlow(info); break;
    case 3: RenderOrderGradient(info); break;
    case 4: m_engine.RenderSpectrum(); break;
    case 5: RenderBreathing(info); break;
    case 6: RenderStatic(info); break;
    case 7:
    case 25: RenderKeyFade(info); break;
    case 8: RenderRipple(info); break;
    case 9: RenderLineRipple(info); break;
    case 10: RenderSparkle(info); break;
    case 11: RenderHueCycle(); break;
    case 12: RenderRowRainbow(info); break;
    case 13: RenderCenterWaves(info); break;
    case 14: RenderShow(info); break;
    case 15: RenderRandomPulse(info); break;
    case 16: RenderEdgeWaves(info); break;
    case 17: RenderZzccColor(info); break;
    case 18: RenderBandWave(info); break;
    case 20: RenderCustomColors(); break;
    case 21: RenderRunningLight(info); break;
    case 22: RenderTwinkle(info); break;
    case 23: m_engine.RenderBlink(); break;
    case 24: RenderTrace(info); break;
    case 26: m_engine.RenderBreathingMulti(); break;
    case 27: m_engine.RenderBlinkMulti(); break;
    case 28: m_engine.RenderOff(); break;
    case 29: RenderAudio(info); break;
    case 30: RenderExternalColor(); break;
    // Effects 0, 19, negatives and numbers past 30 return false, so the caller can tell no frame
    // was drawn.
    default: return false;
    }
    return true;
}

void CKeyboardEffects::RenderColumnWave(const LightInfoRecord& info)
{
    // The period is the wheel's 192 steps in multi-colour and the 96 curve entries otherwise.
    const int period = info.MultiColor ? 192 : 96;
    m_phase = Step(info.Fx, period, m_phase, 1);
    // Each column sits 7 steps on from the previous one: single colour at phase 90 gives k = 91
    // for column 0, then 98 % 96 = 2 for column 1.
    int k = (m_phase + 1) % period;
    for (int c = 0; c < kMatrixColumns; ++c) {
        for (std::uint8_t led : kKeyMatrix[c]) {
            if (led == kNoLed)
                continue;
            ShowWavePoint(led, info, light::BreathCurve96.data(), k);
        }
        k = (k + 7) % period;
    }
}

void CKeyboardEffects::RenderColumnFlow(const LightInfoRecord& info)
{
    const int period = info.MultiColor ? 192 : 128;
    m_phase = Step(info.Fx, period, m_phase, 1);
    int k = m_phase;
    for (int c = 0; c < kMatrixColumns; ++c) {
        for (std::uint8_t led : kKeyMatrix[c]) {
            if (led == kNoLed)
                continue;
            ShowWavePoint(led, info, kPulseCurve.data(), k);
        }
        // Multi-colour columns are 2 wheel steps apart, single-colour ones 7 curve steps.
        k = (k + (info.MultiColor ? 2 : 7)) % period;
    }
}

void CKeyboardEffects::RenderOrderGradient(const LightInfoRecord& info)
{
    const int period = info.MultiColor ? 192 : 96;
    m_phase = Step(info.Fx, period, m_phase, 1);
    int k = m_phase;
    // Steps of 5 follow kLedOrder; kNoLed entries are skipped without advancing k.
    for (std::uint8_t led : kLedOrder) {
        if (led == kNoLed)
            continue;
        ShowWavePoint(led, info, light::BreathCurve96.data(), k);
        k = (k + 5) % period;
    }
}

void CKeyboardEffects::RenderRowRainbow(const LightInfoRecord& info)
{
    m_phase = Step(info.Fx, 192, m_phase, 1);
    // At 24 steps per row, 8 rows span the full wheel.
    int k = (m_phase + 1) % 192;
    for (int r = 0; r < kMatrixRows; ++r) {
        for (int c = 0; c < kMatrixColumns; ++c)
            if (kKeyMatrix[c][r] != kNoLed)
                ShowFull(kKeyMatrix[c][r], ColorWheel[k]);
        k = (k + 24) % 192;
    }
}

void CKeyboardEffects::RenderBandWave(const LightInfoRecord& info)
{
    m_phase = Step(info.Fx, 192, m_phase, 1);
    int k = m_phase;
    for (const auto& band : kBands) {
        // k advances before the first band, so band 0 sits at phase + 7.
        k = (k + 7) % 192;
        for (std::uint8_t entry : band) {
            // kBands holds positions that are looked up through FindLedInOrder; positions with no
            // LED are skipped.
            const std::uint8_t led = FindLedInOrder(entry);
            if (led != kNoLed)
                ShowFull(led, ColorWheel[k]);
        }
    }
}

void CKeyboardEffects::RenderBreathing(const LightInfoRecord& info)
{
    // Breathing keeps its own 0..127 cycle and ignores the direction flag.
    m_phase = static_cast<std::uint8_t>(m_phase >= 127 ? 0 : m_phase + 1);
    for (int c = 0; c < kMatrixColumns; ++c)
        for (std::uint8_t led : kKeyMatrix[c])
            if (led != kNoLed)
                Show(led, info.MultiColor ? ColorWheel[7 * c] : ColourOf(info), light::BreathCurve128[m_phase]);
}

void CKeyboardEffects::RenderStatic(const LightInfoRecord& info)
{
    if (!info.MultiColor) {
        for (int led = 0; led < kLedCount; ++led)
            ShowFull(led, ColourOf(info));
        return;
    }
    for (int i = 0; i < static_cast<int>(kBands.size()); ++i)
        for (std::uint8_t entry : kBands[static_cast<std::size_t>(i)]) {
            const std::uint8_t led = FindLedInOrder(entry);
            if (led != kNoLed)
                ShowFull(led, ColorWheel[138 - 12 * i]);
        }
}

void CKeyboardEffects::RenderHueCycle()
{
    for (int led = 0; led < kLedCount; ++led) {
        std::uint8_t& hue = m_hue[static_cast<std::size_t>(led)];
        // Each LED keeps the offset StartEffect gave it and moves one step per frame.
        hue = static_cast<std::uint8_t>(hue + 1 >= 192 ? 0 : hue + 1);
        ShowFull(led, ColorWheel[hue]);
    }
}

void CKeyboardEffects::RenderZzccColor(const LightInfoRecord& info)
{
    static constexpr std::uint8_t kModes[4] = {174, 25, 70, 95};
    // Modes 1 to 3 pick their own wheel step, and every other value falls back to 174; the step is
    // kept in m_phase.
    m_phase = info.ZZCCLedMode >= 1 && info.ZZCCLedMode <= 3 ? kModes[info.ZZCCLedMode] : kModes[0];
    for (int led = 0; led < kLedCount; ++led)
        ShowFull(led, ColorWheel[m_phase]);
}

void CKeyboardEffects::RenderCustomColors()
{
    for (int led = 0; led < kLedCount; ++led) {
        LedColor c = m_engine.GetLed(led);
        // Re-applies each LED's stored colour at the frame brightness.
        m_engine.SetLed(led, {c.red, c.green, c.blue}, m_brightness);
    }
}

void CKeyboardEffects::RenderExternalColor()
{
    // Values are cut to their low byte, so 300 becomes 44.
    const Rgb colour{static_cast<std::uint8_t>(m_external[0]), static_cast<std::uint8_t>(m_external[1]),
                     static_cast<std::uint8_t>(m_external[2])};
    for (int led = 0; led < kLedCount; ++led)
        ShowFull(led, colour);
}

void CKeyboardEffects::RenderKeyFade(const LightInfoRecord& info)
{
    for (int led = 0; led < kLedCount; ++led) {
        // Fade marks from the key handlers: 1 brightens 15 per frame, 2 dims 5, and 0 holds the
        // level.
        if (m_fade[static_cast<std::size_t>(led)] == 1)
            SetLevel(led, Level(led) + 15);
        else if (m_fade[static_cast<std::size_t>(led)] == 2)
            SetLevel(led, Level(led) - 5);
        ShowEffectColour(info, led);
    }
}

void CKeyboardEffects::RenderSparkle(const LightInfoRecord& info)
{
    for (int i = 0; i < 6; ++i) {
        // Six picks per frame; an LED listed more often in kSparkleWeights is chosen more often.
        const std::uint8_t led = kSparkleLeds[kSparkleWeights[Rand() % 104]];
        if (led == kNoLed)
            continue;
        m_hue[led] = static_cast<std::uint8_t>(Rand() % 192);
        SetLevel(led, 255);
    }
    for (int led = 0; led < kLedCount; ++led) {
        // Decay receives this effect's own number (10, as in the Render switch), as the other
        // renderers pass theirs.
        Decay(led, 10);
        ShowEffectColour(info, led);
    }
}

void CKeyboardEffects::RenderRandomPulse(const LightInfoRecord& info)
{
    for (std::uint8_t led : kLedOrder) {
        if (led == kNoLed)
            continue;
        // The key level doubles as a 0..191 counter that steps 2 per frame. On wrap the LED gets a
        // new random hue, and kPulseCurve turns the counter into brightness.
        int value = Level(led) + 2;
        if (value >= 192) {
            value = 0;
            m_hue[led] = static_cast<std::uint8_t>(Rand() % 192);
        }
        SetLevel(led, value);
        Show(led, EffectColour(info, led), kPulseCurve[static_cast<std::size_t>(value)]);
    }
}

// The random pulse on the LEDs' own counters, which the column seeding staggers.
void CKeyboardEffects::RenderTwinkle(const LightInfoRecord& info)
{
    for (std::uint8_t led : kLedOrder) {
        if (led == kNoLed)
            continue;
        // Same cycle as RenderRandomPulse, but the counter is m_counter, stepping 1 per frame, and
        // the key level is left alone.
        int value = m_counter[led] + 1;
        if (value >= 192) {
            value = 0;
            m_hue[led] = static_cast<std::uint8_t>(Rand() % 192);
        }
        m_counter[led] = static_cast<std::uint8_t>(value);
        Show(led, EffectColour(info, led), kPulseCurve[static_cast<std::size_t>(value)]);
    }
}

void CKeyboardEffects::RenderRunningLight(const LightInfoRecord& info)
{
    // With Fx set, the phase runs 0..169, lighting one path entry per frame, and the frame after
    // 169 only resets to 0. With Fx clear, the phase lights entries 170 down to 1, and from 0 it
    // jumps back to 170.
    if (info.Fx) {
        if (m_phase > 169) {
            m_phase = 0;
        } else {
            if (kRunningPath[m_phase] != kNoLed)
                SetLevel(kRunningPath[m_phase], 254);
            ++m_phase;
        }
    } else if (m_phase == 0) {
        m_phase = 170;
    } else {
        if (kRunningPath[m_phase] != kNoLed)
            SetLevel(kRunningPath[m_phase], 254);
        --m_phase;
    }
    for (std::uint8_t led : kLedOrder) {
        if (led == kNoLed)
            continue;
        Decay(led, 21);
        ShowEffectColour(info, led);
    }
}

void CKeyboardEffects::RenderTrace(const LightInfoRecord& info)
{
    // The phase picks which of the 52 trace rows lights this frame.
    m_phase = Step(info.Fx, 52, m_phase, 1);
    for (std::uint8_t led : kTraceRows[m_phase]) {
        if (led == kNoLed)
            continue;
        SetLevel(led, 255);
        // Lit cells restart at hue 0 and then gain 3 per frame, capped at 255, while their level
        // falls by 5. In multi-colour a trail's colour therefore shows its age: ten frames on, its
        // hue is 30.
        m_hue[led] = 0;
    }
    for (int led = 0; led < kLedCount; ++led) {
        SetLevel(led, Level(led) - 5);
        std::uint8_t& hue = m_hue[static_cast<std::size_t>(led)];
        hue = static_cast<std::uint8_t>(std::min(hue + 3, 255));
        if (info.MultiColor)
            ShowFull(led, ColorWheel[hue]);
        else
            Show(led, ColourOf(info), Level(led));
    }
}

void CKeyboardEffects::RenderShow(const LightInfoRecord& info)
{
    auto light = [&](std::uint8_t led) {
        // Values of kLedCount or more are skipped.
        if (led >= kLedCount)
            return;
        SetLevel(led, 255);
        if (info.MultiColor)
            m_hue[led] = static_cast<std::uint8_t>(Rand() % 192);
    };
    // m_stepCounter runs a sequence. Step 0 lights the 20 kShowRows over 20 frames. Step 1 lights
    // kShowPairs, cycling 16 entries, for 31 frames, then waits for LED 72 to go dark. Step 2
    // seeds a ripple at LED 52. Step 3 runs the ripple until LED 124 lights. Step 4 waits for LED
    // 124 to go dark and restarts at 0.
    switch (m_stepCounter) {
    case 0:
        for (std::uint8_t led : kShowRows[std::min<std::size_t>(m_phase, 19)])
            light(led);
        if (++m_phase > 19) {
            m_stepCounter = 1;
            m_phase = 0;
        }
        break;
    case 1:
        if (m_phase <= 30) {
            for (std::uint8_t led : kShowPairs[m_phase % 16])
                light(led);
            ++m_phase;
        } else if (Level(72) == 0) {
            m_stepCounter = 2;
            m_phase = 0;
        }
        break;
    case 2:
        SeedRippleAtKey(52, 1);
        m_stepCounter = 3;
        break;
    case 3:
        LightWavePlanes(info);
        ShiftWavePlanes();
        if (Level(124))
            m_stepCounter = 4;
        break;
    default:
        if (Level(124) == 0) {
            m_stepCounter = 0;
            m_phase = 0;
        }
        break;
    }
    for (int led = 0; led < kLedCount; ++led) {
        Decay(led, 14);
        ShowEffectColour(info, led);
    }
}

void CKeyboardEffects::RenderRipple(const LightInfoRecord& info)
{
    LightWavePlanes(info);
    ShiftWavePlanes();
    for (int led = 0; led < kLedCount; ++led) {
        Decay(led, 8);
        // Hues drift 7 steps per frame, on top of the random hue a passing wave sets.
        m_hue[static_cast<std::size_t>(led)] = static_cast<std::uint8_t>((m_hue[static_cast<std::size_t>(led)] + 7) % 192);
        ShowEffectColour(info, led);
    }
}

void CKeyboardEffects::RenderLineRipple(const LightInfoRecord& info)
{
    LightWavePlanes(info);
    ShiftWavePlanesSideways();
    for (int led = 0; led < kLedCount; ++led) {
        Decay(led, 9);
        ShowEffectColour(info, led);
    }
}

void CKeyboardEffects::RenderCenterWaves(const LightInfoRecord& info)
{
    // Column 9 restarts at rows 0 and 6 whenever the waves have collapsed to that single bit.
    ReseedPlanes(9, 0x01);
    ReseedPlanes(9, 0x40);
    // The waves first move on the third call and then on every second call, while decay runs on
    // every call.
    if (m_stepCounter > 1) {
        m_stepCounter = 0;
        LightWavePlanes(info);
        ShiftWavePlanes();
    }
    ++m_stepCounter;
    for (int led = 0; led < kLedCount; ++led) {
        Decay(led, 13);
        ShowEffectColour(info, led);
    }
}

void CKeyboardEffects::RenderEdgeWaves(const LightInfoRecord& info)
{
    // Restarts at column 1 row 0 and at column 22 row 6.
    ReseedPlanes(1, 0x01);
    ReseedPlanes(22, 0x40);
    LightWavePlanes(info);
    ShiftWavePlanes();
    // Only LEDs in kLedOrder are decayed and drawn.
    for (std::uint8_t led : kLedOrder) {
        if (led == kNoLed)
            continue;
        Decay(led, 16);
        ShowEffectColour(info, led);
    }
}

// --------------------------------------------------------------------------- audio

void CKeyboardEffects::ShowAudioCell(int led, Rgb wheel)
{
    // Cells above 9 show the wheel or foreground colour at their level; dimmer ones show the
    // background at full brightness.
    if (Level(led) > 9)
        Show(led, m_audio.ColorTypeFlags ? wheel : Rgb{m_audio.FgColorR, m_audio.FgColorG, m_audio.FgColorB},
             Level(led));
    else
        ShowFull(led, {m_audio.BkColorR, m_audio.BkColorG, m_audio.BkColorB});
}

void CKeyboardEffects::RenderAudio(const LightInfoRecord& info)
{
    // Each mode but 2 works from this snapshot and clears m_levels, so a spectrum is drawn once
    // and a frame with no new data reads as silence. Mode 2 leaves m_levels in place.
    const std::array<std::int32_t, kAudioBands> levels = m_levels;
    switch (m_audio.AudioMode) {
    case 0:
        m_levels.fill(0);
        RenderAudioColumns(info, levels);
        break;
    case 1:
        m_levels.fill(0);
        RenderAudioSplitColumns(info, levels);
        break;
    case 2:
        RenderAudioRipple();
        break;
    case 3:
        m_levels.fill(0);
        RenderAudioBands(levels);
        break;
    case 4:
        m_levels.fill(0);
        RenderAudioPeaks(info, levels);
        break;
    case 5:
        m_levels.fill(0);
        RenderAudioRowBars(info, levels);
        break;
    case 6:
        m_levels.fill(0);
        RenderAudioSplitRows(info, levels);
        break;
    default:
        // Modes past the ones built draw nothing.
        break;
    }
}

void CKeyboardEffects::RenderAudioColumns(const LightInfoRecord& info, const std::array<std::int32_t, kAudioBands>& levels)
{
    m_phase = Step(info.Fx, 192, m_phase, 1);
    int k = m_phase;
    const Rgb fg{m_audio.FgColorR, m_audio.FgColorG, m_audio.FgColorB};
    const Rgb bg{m_audio.BkColorR, m_audio.BkColorG, m_audio.BkColorB};
    for (int c = 0; c < kMatrixColumns; ++c) {
        k = (k + 10) % 192;
        // n is the first lit row: silence gives (600 + 100) * 6 / 600 = 7, level 1000 gives 4 and
        // the loudest gives 1. Rows with index n or more are set to 255.
        const int n = ((600 - levels[static_cast<std::size_t>(c)] * 600 / 2000) + 100) * 6 / 600;
        const Rgb colour = m_audio.ColorTypeFlags ? ColorWheel[k] : fg;
        for (int r = 0; r < kMatrixRows; ++r) {
            const std::uint8_t led = kKeyMatrix[c][r];
            if (led == kNoLed)
                continue;
            const std::uint8_t above = r > 0 ? kKeyMatrix[c][r - 1] : kNoLed;
            // A cell decays only at the top of its column or once the cell above it is dark, so
            // the bar drains from the top. Walking rows up from 0 means the cell above is already
            // done this frame.
            if (r == 0 || above == kNoLed || Level(above) < 10)
                Decay(led, kEffectAudio);
            if (r < n) {
                if (Level(led) < 10)
                    ShowFull(led, bg);
                else
                    Show(led, colour, Level(led));
            } else {
                SetLevel(led, 255);
                Show(led, colour, 255);
            }
        }
    }
}

void CKeyboardEffects::RenderAudioRipple()
{
    // Works on a copy, so the stored setting keeps its MultiColor.
    LightInfoRecord info = Setting().info;
    info.MultiColor = 0;  // hues advance below; the ripple keeps them
    LightWavePlanes(info);
    ShiftWavePlanes();
    for (int led = 0; led < kLedCount; ++led) {
        Decay(led, kEffectAudio);
        std::uint8_t& hue = m_hue[static_cast<std::size_t>(led)];
        // Hues move 9 steps per frame.
        hue = static_cast<std::uint8_t>((hue + 9) % 192);
        ShowAudioCell(led, ColorWheel[hue]);
    }
}

void CKeyboardEffects::RenderAudioBands(const std::array<std::int32_t, kAudioBands>& levels)
{
    int sum = 0;
    for (std::int32_t level : levels)
        sum += BarHeight(level);
    // m runs from 0 at the loudest to 20 at silence; a mean bar height of 300 gives 10.
    const int m = sum / kAudioBands * 20 / 600;
    // The phase steps by m, so quieter audio turns the colours faster.
    m_phase = Step(Setting().info.Fx, 192, m_phase, m);
    int k = m_phase;
    for (int i = 0; i < static_cast<int>(kBands.size()); ++i) {
        k = (k + 9) % 192;
        for (std::uint8_t led : kBands[static_cast<std::size_t>(i)]) {
            if (led == kNoLed)
                continue;
            // Bands below 20 - m are lit: silence lights none, the loudest lights bands 0 to 19,
            // and a mean of 300 lights bands 0 to 9. Here kBands entries are used as LEDs
            // directly.
            if (i < 20 - m) {
                SetLevel(led, 255);
                m_hue[led] = static_cast<std::uint8_t>(k);
            } else {
                Decay(led, 0);
            }
            Show(led, ColorWheel[m_hue[led]], Level(led));
        }
    }
}

namespace {

// Averages of consecutive bands; a group's level is its sum / 3, taken as at most the loudest
// single level so that a loud group never reads as a quiet one.
template <std::size_t N>
std::array<int, N> GroupHeights(const std::array<std::int32_t, kAudioBands>& levels, const int (&sizes)[N])
{
    // Bands are consumed in order, so the group sizes must sum to no more than kAudioBands; the
    // two tables here sum to 24 and 21. A group of two levels of 1500 gives 3000 / 3 = 1000, a
    // height of 300.
    std::array<int, N> heights{};
    int band = 0;
    for (std::size_t g = 0; g < N; ++g) {
        int sum = 0;
        for (int i = 0; i < sizes[g]; ++i)
            sum += levels[static_cast<std::size_t>(band++)];
        heights[g] = BarHeight(std::min(sum / 3, 2000));
    }
    return heights;
}

}  // namespace

void CKeyboardEffects::ShowBarCell(int led, bool lit, Rgb colour)
{
    // Lit cells go to full level and colour. Unlit cells keep fading in the bar colour until their
    // level is under 10, then show the background at full brightness.
    if (lit) {
        SetLevel(led, 255);
        Show(led, colour, 255);
    } else if (Level(led) < 10) {
        ShowFull(led, {m_audio.BkColorR, m_audio.BkColorG, m_audio.BkColorB});
    } else {
        Show(led, colour, Level(led));
    }
}

void CKeyboardEffects::RenderAudioSplitColumns(const LightInfoRecord& info,
                                               const std::array<std::int32_t, kAudioBands>& levels)
{
    // m_columnOffset steps with limit 25 and rotates which bands feed the left bars;
    // RenderAudioPeaks reads the same offset.
    m_columnOffset = Step(info.Fx, 25, m_columnOffset, 1);
    m_phase = Step(info.Fx, 192, m_phase, 1);
    const Rgb fg{m_audio.FgColorR, m_audio.FgColorG, m_audio.FgColorB};
    std::array<Rgb, kMatrixColumns> colours{};
    int k = m_phase;
    for (int c = 0; c < kMatrixColumns; ++c) {
        k = (k + 7) % 192;
        colours[static_cast<std::size_t>(c)] = m_audio.ColorTypeFlags ? ColorWheel[k] : fg;
    }
    constexpr int kSplit = 9;  // columns 0-8 hold the left bar, 9 on the right one
    for (int p = 0; p < kMatrixRows; ++p) {
        // Bar lengths: silence gives (600 + 100) * 12 / 600 = 14 and the loudest gives 2. Left
        // bars read band (offset + 3(p+1)) mod the band count, right bars band 2p+1.
        const int left = (BarHeight(levels[static_cast<std::size_t>((m_columnOffset + 3 * (p + 1)) % kAudioBands)]) + 100) * 12 / 600;
        const int right = (BarHeight(levels[static_cast<std::size_t>(2 * p + 1)]) + 100) * 12 / 600;
        // Each side fades from its outer end: walk outward in, so the outer neighbour is done.
        for (int c = 0; c < kSplit; ++c) {
            const std::uint8_t led = kKeyMatrix[c][p];
            if (led == kNoLed)
                continue;
            // Left cells from column left up to 8 are lit, so louder bars reach further toward
            // column 0: a length of 2 lights columns 2..8, and silence lights none.
            const bool lit = c >= left;
            const std::uint8_t outer = c > 0 ? kKeyMatrix[c - 1][p] : kNoLed;
            if (!lit && (c == 0 || outer == kNoLed || Level(outer) < 10))
                Decay(led, kEffectAudio);
            ShowBarCell(led, lit, colours[static_cast<std::size_t>(c)]);
        }
        for (int c = kMatrixColumns - 1; c >= kSplit; --c) {
            const std::uint8_t led = kKeyMatrix[c][p];
            if (led == kNoLed)
                continue;
            // Right cells from 9 up to 21 - right are lit: the loudest (2) lights 9..19, while
            // silence gives 21 - 14 = 7 and lights none.
            const bool lit = c <= 21 - right;
            const std::uint8_t outer = c + 1 < kMatrixColumns ? kKeyMatrix[c + 1][p] : kNoLed;
            if (!lit && (c >= 21 || outer == kNoLed || Level(outer) < 10))
                Decay(led, kEffectAudio);
            ShowBarCell(led, lit, colours[static_cast<std::size_t>(c)]);
        }
    }
}

void CKeyboardEffects::RenderAudioPeaks(const LightInfoRecord& info, const std::array<std::int32_t, kAudioBands>& levels)
{
    m_phase = Step(info.Fx, 192, m_phase, 1);
    int k = m_phase;
    const Rgb fg{m_audio.FgColorR, m_audio.FgColorG, m_audio.FgColorB};
    for (int c = 0; c < kMatrixColumns; ++c) {
        k = (k + 10) % 192;
        // Uses the offset last stepped by RenderAudioSplitColumns.
        const std::int32_t level = levels[static_cast<std::size_t>((m_columnOffset + c + 1) % kAudioBands)];
        const int n = (BarHeight(level) + 100) * 6 / 600;
        int bottom = -1;
        for (int r = 0; r < kMatrixRows; ++r) {
            const std::uint8_t led = kKeyMatrix[c][r];
            if (led == kNoLed)
                continue;
            // bottom ends as the highest-row LED of the column; it stays -1 when the column has
            // none.
            bottom = led;
            const std::uint8_t above = r > 0 ? kKeyMatrix[c][r - 1] : kNoLed;
            // The threshold here is 5, below the 10 the other bars use.
            if (r == 0 || above == kNoLed || Level(above) < 5)
                Decay(led, kEffectAudio);
        }
        // The peak holds until the column has emptied to its bottom.
        std::int32_t& peak = m_peaks[static_cast<std::size_t>(c)];
        // A held peak is dropped once the column's bottom LED is dark (under 10), or at once if
        // the column has no LED.
        if (peak && (bottom < 0 || Level(bottom) < 10))
            peak = 0;
        if (!peak) {
            // A new peak lights only the first LED at or past row n, taking the current wheel step
            // as its hue; n below 0 is clamped. If no LED is found, peak stays 0 and the search
            // runs again next frame.
            for (int r = std::max(n, 0); r < kMatrixRows; ++r) {
                const std::uint8_t led = kKeyMatrix[c][r];
                if (led == kNoLed)
                    continue;
                SetLevel(led, 255);
                m_hue[led] = static_cast<std::uint8_t>(k);
                peak = 1;
                break;
            }
        }
        for (int r = 0; r < kMatrixRows; ++r) {
            const std::uint8_t led = kKeyMatrix[c][r];
            if (led != kNoLed)
                ShowAudioCell(led, m_audio.ColorTypeFlags ? ColorWheel[m_hue[led]] : fg);
        }
    }
}

void CKeyboardEffects::RenderAudioRowBars(const LightInfoRecord& info, const std::array<std::int32_t, kAudioBands>& levels)
{
    static constexpr int kGroups[6] = {2, 3, 3, 4, 5, 7};
    const std::array<int, 6> heights = GroupHeights(levels, kGroups);
    m_phase = Step(info.Fx, 192, m_phase, 1);
    const Rgb fg{m_audio.FgColorR, m_audio.FgColorG, m_audio.FgColorB};
    for (int row = 0; row < kMatrixRows; ++row) {
        // last is the last lit column: silence gives 23 - 16100 / 600 = 23 - 26 = -3, which lights
        // nothing; the loudest gives 23 - 3 = 20; a height of 300 gives 23 - 15 = 8. Row 0 takes
        // the last group, row 5 the first.
        const int last = 23 - (heights[static_cast<std::size_t>(5 - row)] * 23 + 2300) / 600;
        // Bars fall back towards column 0: walk from the right so that neighbour is done.
        for (int c = kMatrixColumns - 1; c >= 0; --c) {
            const std::uint8_t led = kKeyMatrix[c][row];
            if (led == kNoLed)
                continue;
            // Colours run 3 wheel steps per column from the phase.
            const int k = (m_phase + 3 * (c + 1)) % 192;
            const bool lit = c <= last;
            const std::uint8_t right = c + 1 < kMatrixColumns ? kKeyMatrix[c + 1][row] : kNoLed;
            // Unlit cells fade at column 21 and beyond, or once the cell to their right is dark.
            if (!lit && (c >= 21 || right == kNoLed || Level(right) < 10))
                Decay(led, kEffectAudio);
            ShowBarCell(led, lit, m_audio.ColorTypeFlags ? ColorWheel[k] : fg);
        }
    }
}

void CKeyboardEffects::RenderAudioSplitRows(const LightInfoRecord& info, const std::array<std::int32_t, kAudioBands>& levels)
{
    static constexpr int kGroups[6] = {2, 2, 3, 4, 5, 5};
    const std::array<int, 6> heights = GroupHeights(levels, kGroups);
    m_phase = Step(info.Fx, 192, m_phase, 1);
    const Rgb fg{m_audio.FgColorR, m_audio.FgColorG, m_audio.FgColorB};
    int k = m_phase;
    for (int row = 0; row < kMatrixRows; ++row) {
        // n columns stay dark: even rows fill from the right edge, odd rows from the left, so
        // silence lights nothing on either.
        const int n = heights[static_cast<std::size_t>(row)] * 23 / 600;
        const bool fromRight = row % 2 == 0;
        for (int i = 0; i < kMatrixColumns; ++i) {
            // Walk from the bar's free end so the neighbour it fades after is done first.
            const int c = fromRight ? i : kMatrixColumns - 1 - i;
            const std::uint8_t led = kKeyMatrix[c][row];
            if (led == kNoLed)
                continue;
            // Even rows light columns n and up, odd rows the columns below 23 - n. With a height
            // of 300, n is 11, so even rows light columns from 11 and odd rows light 0..11.
            const bool lit = fromRight ? c >= n : c < 23 - n;
            const int freeSide = fromRight ? c - 1 : c + 1;
            // Unlit cells in the two columns at the bar's free edge always decay.
            const bool edge = fromRight ? c <= 1 : c >= 21;
            const std::uint8_t neighbour = freeSide >= 0 && freeSide < kMatrixColumns ? kKeyMatrix[freeSide][row] : kNoLed;
            if (!lit && (edge || neighbour == kNoLed || Level(neighbour) < 10))
                Decay(led, kEffectAudio);
            Rgb colour = fg;
            // The wheel advances 2 steps only on lit or glowing cells, so the rainbow runs along
            // the visible bar and carries on from row to row.
            if (m_audio.ColorTypeFlags && (lit || Level(led) >= 10)) {
                colour = ColorWheel[k];
                k = (k + 2) % 192;
            }
            ShowBarCell(led, lit, colour);
        }
    }
}

}  // namespace keyboard
