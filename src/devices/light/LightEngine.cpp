/*
 * Implements the light engine. Renderers compute one frame into an array of atomic packed LED
 * colours. Each write that changes a value bumps a version counter and may fire a one-shot wake
 * armed by whoever shows the list. The base and strip renderers read one snapshot of the published
 * light setting per frame and keep their phase in plain members, so they must stay on one thread.
 * The step player copies the current step out of a locked list and hands it to a step renderer,
 * and the layer pass draws each LED's own layer while holding the recursive layer lock.
 */
#include "devices/light/LightEngine.h"

#include <algorithm>

#include "device_io/JsonFileHelper.h"
#include "platform/win32/clock.h"

namespace light {

std::uint32_t PackLedColor(const LedColor& c)
{
    // Example: red 0x10, green 0x20, blue 0x30 and level 0xFF pack to 0xFF302010; UnpackLedColor
    // reverses this by truncating each shifted value to 8 bits.
    return std::uint32_t{c.red} | std::uint32_t{c.green} << 8 | std::uint32_t{c.blue} << 16 |
           std::uint32_t{c.level} << 24;
}

LedColor UnpackLedColor(std::uint32_t packed)
{
    LedColor c;
    c.red = static_cast<std::uint8_t>(packed);
    c.green = static_cast<std::uint8_t>(packed >> 8);
    c.blue = static_cast<std::uint8_t>(packed >> 16);
    c.level = static_cast<std::uint8_t>(packed >> 24);
    return c;
}

std::uint8_t StepPhase(std::uint8_t direction, std::uint8_t limit, std::uint8_t value,
                       std::uint8_t step)
{
    // Any nonzero direction counts as the same way; the wrapping itself is StepWrap's.
    return StepWrap(direction != 0, limit, value, step);
}

namespace {

std::uint8_t Scale(std::uint8_t a, std::uint8_t b)
{
    // Multiplies two 0..255 values in int and divides by 256, so the product cannot overflow and
    // the result stays below 255; for example, 255 and 255 give 254.
    return static_cast<std::uint8_t>(a * b >> 8);
}

Rgb ColourOf(const LightInfoRecord& r) { return {r.Red, r.Green, r.Blue}; }
Rgb ColourOf(const LightStep& s) { return {s.red, s.green, s.blue}; }

// A shared index that another mode left at 4 or more shows the first preset.
Rgb Preset(std::uint8_t index) { return PresetColors[index < 4 ? index : 0]; }

}  // namespace

CLightEngine::CLightEngine() = default;

// ---------------------------------------------------------------- LED colour list

void CLightEngine::Resize(int count)
{
    // A negative count sizes the list to nothing. The array is reallocated only when the size
    // changes, but every entry is zeroed and the change noted either way, so a display wakes to
    // the cleared list.
    count = std::max(count, 0);
    if (count != m_nLeds) {
        m_leds = count > 0 ? std::make_unique<std::atomic<std::uint32_t>[]>(count) : nullptr;
        m_nLeds = count;
    }
    for (int i = 0; i < m_nLeds; ++i) m_leds[i].store(0, std::memory_order_relaxed);
    NoteChange();
    std::lock_guard lock(m_layerLock);
    // The layer list is sized to the clamped count under its lock and filled with default records,
    // so each LED has a layer element afterwards.
    m_layers.assign(static_cast<std::size_t>(count), LightInfoRecord{});
}

void CLightEngine::SetLedColor(int index, std::uint32_t packed)
{
    if (index < 0 || index >= m_nLeds) return;
    // Most frames repeat the one before: only a new value counts as a change.
    if (m_leds[index].load(std::memory_order_relaxed) == packed) return;
    m_leds[index].store(packed, std::memory_order_relaxed);
    NoteChange();
}

std::uint32_t CLightEngine::GetLedColor(int index) const
{
    if (index < 0 || index >= m_nLeds) return 0;
    return m_leds[index].load(std::memory_order_relaxed);
}

void CLightEngine::SetLed(int index, Rgb colour, std::uint8_t level)
{
    SetLedColor(index, PackLedColor({colour.r, colour.g, colour.b, level}));
}

void CLightEngine::FillLeds(Rgb colour, std::uint8_t level)
{
    const std::uint32_t packed = PackLedColor({colour.r, colour.g, colour.b, level});
    // Collects the whole fill into at most one NoteChange, so an armed wake fires once per frame
    // rather than once per LED.
    bool changed = false;
    for (int i = 0; i < m_nLeds; ++i) {
        if (m_leds[i].load(std::memory_order_relaxed) == packed) continue;
        m_leds[i].store(packed, std::memory_order_relaxed);
        changed = true;
    }
    if (changed) NoteChange();
}

void CLightEngine::NoteChange()
{
    // Sequentially consistent with ArmChangeWake: either this sees the wake armed, or the
    // arming sees the new version.
    m_version.fetch_add(1);
    // Fast path: when no wake is armed, no lock is taken.
    if (!m_wakeArmed.load()) return;
    std::function<void()> wake;
    {
        std::lock_guard lock(m_wakeLock);
        // Checked again under the lock; the exchange lets only one change take the wake, even when
        // several threads change LEDs at once.
        if (!m_wakeArmed.exchange(false)) return;
        wake = std::move(m_wake);
        m_wake = nullptr;
    }
    // The wake runs outside m_wakeLock, so it can call ArmChangeWake again without blocking on
    // that non-recursive mutex.
    if (wake) wake();
}

bool CLightEngine::ArmChangeWake(std::uint64_t seen, std::function<void()> wake)
{
    {
        std::lock_guard lock(m_wakeLock);
        m_wake = std::move(wake);
        // Armed before the version is compared below, so a change landing between the two steps
        // either sees the flag or is seen by the compare.
        m_wakeArmed.store(m_wake != nullptr);
        if (!m_wake) return true;
    }
    // Unchanged since seen: the wake stays armed for the next change.
    if (m_version.load() == seen) return true;
    std::lock_guard lock(m_wakeLock);
    // Taken by a change meanwhile: that change wakes.
    if (!m_wakeArmed.exchange(false)) return true;
    // The list already moved and the wake was still armed: it is dropped, and false tells the
    // caller to look again now.
    m_wake = nullptr;
    return false;
}

void CLightEngine::SetLightSetting(const PackedLightSetting& setting)
{
    std::lock_guard lock(m_settingLock);
    m_setting = setting;
}

PackedLightSetting CLightEngine::GetLightSetting() const
{
    std::lock_guard lock(m_settingLock);
    return m_setting;
}

// ---------------------------------------------------------------- base renderers

void CLightEngine::RenderBreathing()
{
    const LightInfoRecord s = GetLightSetting().info;
    // Breathing walks 0..127 on BreathCurve128. Each time the phase returns to 0, the wheel moves
    // 16 entries: 0, 16, up to 192, then back to 0.
    m_phase = StepPhase(s.Fx, 128, m_phase, 1);
    if (m_phase == 0) {
        m_wheel = static_cast<std::uint8_t>(m_wheel + 16);
        if (m_wheel > 192) m_wheel = 0;
    }
    const Rgb colour = s.MultiColor ? ColorWheel[m_wheel] : ColourOf(s);
    // Brightness is the curve value scaled by the page brightness; for example, curve 128 at level
    // 255 gives 127.
    FillLeds(colour, Scale(BreathCurve128[m_phase], BrightnessLevel(s.Light)));
}

void CLightEngine::RenderBreathingMulti()
{
    const LightInfoRecord s = GetLightSetting().info;
    m_phase = StepPhase(s.Fx, 128, m_phase, 1);
    if (m_phase == 0) {
        // Steps through the four presets, one per breath.
        ++m_wheel;
        if (m_wheel >= 4) m_wheel = 0;
    }
    FillLeds(Preset(m_wheel), Scale(BreathCurve128[m_phase], BrightnessLevel(s.Light)));
}

void CLightEngine::RenderStatic()
{
    const LightInfoRecord s = GetLightSetting().info;
    FillLeds(ColourOf(s), BrightnessLevel(s.Light));
}

void CLightEngine::RenderSpectrum()
{
    const LightInfoRecord s = GetLightSetting().info;
    // One wheel entry per frame, across the 192-entry wheel.
    m_phase = StepPhase(s.Fx, 192, m_phase, 1);
    FillLeds(ColorWheel[m_phase], BrightnessLevel(s.Light));
}

void CLightEngine::RenderBlink()
{
    const LightInfoRecord s = GetLightSetting().info;
    const std::uint32_t now = GetTickCount();
    // Unsigned subtraction keeps the interval right across a tick-count wraparound; the period is
    // BlinkUnits(Speed) times 200 ticks.
    if (now - m_blinkStamp >= BlinkUnits(s.Speed) * 200u) {
        m_blinkOn = !m_blinkOn;
        m_blinkStamp = now;
        // The wheel advances on every toggle, off ones included, so successive lit phases are 32
        // entries apart.
        m_phase = static_cast<std::uint8_t>(m_phase + 16);
        if (m_phase >= 192) m_phase = 0;
    }
    if (!m_blinkOn) {
        FillLeds({}, 0);
        return;
    }
    FillLeds(s.MultiColor ? ColorWheel[m_phase] : ColourOf(s), BrightnessLevel(s.Light));
}

void CLightEngine::RenderBlinkMulti()
{
    const LightInfoRecord s = GetLightSetting().info;
    const std::uint32_t now = GetTickCount();
    if (now - m_blinkStamp >= BlinkUnits(s.Speed) * 200u) {
        m_blinkOn = !m_blinkOn;
        m_blinkStamp = now;
        // The preset index moves once per toggle and cycles 0..3.
        ++m_phase;
        if (m_phase > 3) m_phase = 0;
    }
    if (!m_blinkOn) {
        FillLeds({}, 0);
        return;
    }
    FillLeds(Preset(m_phase), BrightnessLevel(s.Light));
}

void CLightEngine::RenderOff() { FillLeds({}, 0); }

// ---------------------------------------------------------------- strip renderers

void CLightEngine::RenderWave()
{
    const LightInfoRecord s = GetLightSetting().info;
    const std::uint8_t level = BrightnessLevel(s.Light);
    if (s.MultiColor) {
        // Multi-colour wave: each LED is 16 wheel entries after the one before, starting one past
        // the phase. For example, phase 190 gives LED 0 entry 191 and LED 1 entry 15.
        m_phase = StepPhase(s.Fx, 192, m_phase, 1);
        int c = m_phase + 1;
        for (int i = 0; i < m_nLeds; ++i) {
            SetLed(i, ColorWheel[c], level);
            c += 16;
            if (c >= 192) c -= 192;
        }
        return;
    }
    // The single-colour wave steps 3 through BreathCurve96 and offsets each LED by 10; at phase
    // 93, LED 0 reads entry 93 and LED 1 reads entry 7.
    m_phase = StepPhase(s.Fx, 96, m_phase, 3);
    int c = m_phase;
    for (int i = 0; i < m_nLeds; ++i) {
        SetLed(i, ColourOf(s), Scale(level, BreathCurve96[c]));
        c += 10;
        if (c >= 96) c -= 96;
    }
}

void CLightEngine::RenderChasePairs()
{
    const LightInfoRecord s = GetLightSetting().info;
    const std::uint8_t level = BrightnessLevel(s.Light);
    m_phase = StepPhase(s.Fx, 192, m_phase, 1);
    // Every other frame, the flagged positions light their key level fully and the first 8 flags
    // rotate. Fx 0 passes direction 1, which moves the last flag to position 0.
    if (m_chaseCounter >= 2) {
        m_chaseCounter = 0;
        LightFlaggedStrip();
        RotateStripPart(8, s.Fx == 0 ? 1 : 0);
    }
    ++m_chaseCounter;
    for (int g = 0; g < static_cast<int>(LedPairTable.size()); ++g) {
        // Group index g doubles as its key-level slot and is decayed before it is read below.
        DecayKeyLight(static_cast<std::uint8_t>(g), s.SelectItem);
        const int first = LedPairTable[g][0];
        Rgb colour = ColourOf(s);
        if (s.MultiColor) {
            // m_phase moves 12 per group within the frame as well, so the offset carries into the
            // next frame; x maps 192..255 to 0..63 to keep the wheel index below 192.
            m_phase = static_cast<std::uint8_t>(m_phase + 12);
            const int x = m_phase >= 192 ? m_phase - 192 : m_phase;
            // While the key level at one end is lit (slot 0 when Fx is set, otherwise the last
            // LED), the group keeps the colour its first LED already shows instead of taking a new
            // wheel colour.
            const std::uint8_t edge = s.Fx ? KeyLevel(0) : KeyLevel(m_nLeds - 1);
            if (edge != 0) {
                const LedColor kept = GetLed(first);
                colour = {kept.red, kept.green, kept.blue};
            } else {
                colour = ColorWheel[x];
            }
        }
        // Each LED of the group gets the page brightness scaled by the group's key level; for
        // example, 200 and 255 give 199.
        const std::uint8_t v = Scale(level, KeyLevel(g));
        for (const int led : LedPairTable[g]) SetLed(led, colour, v);  // skips LEDs past the list
    }
}

void CLightEngine::RenderChase()
{
    const LightInfoRecord s = GetLightSetting().info;
    const std::uint8_t level = BrightnessLevel(s.Light);
    m_phase = StepPhase(s.Fx, 192, m_phase, 1);
    if (m_chaseCounter >= 2) {
        m_chaseCounter = 0;
        LightFlaggedStrip();
        // Unlike the pairs chase, the rotation direction is Fx itself, over all 23 flags.
        RotateStripPart(kStripLength, s.Fx);
    }
    ++m_chaseCounter;
    for (int i = 0; i < m_nLeds; ++i) {
        // Only LEDs below 170 have a key level to decay; past that, KeyLevel reads 0 and the LED
        // is drawn dark.
        if (i < kKeyLevelCount) DecayKeyLight(static_cast<std::uint8_t>(i), s.SelectItem);
        Rgb colour = ColourOf(s);
        if (s.MultiColor) {
            m_phase = static_cast<std::uint8_t>(m_phase + 12);
            const int x = m_phase >= 192 ? m_phase - 192 : m_phase;
            const std::uint8_t edge = s.Fx ? KeyLevel(0) : KeyLevel(m_nLeds - 1);
            if (edge != 0) {
                const LedColor kept = GetLed(i);
                colour = {kept.red, kept.green, kept.blue};
            } else {
                colour = ColorWheel[x];
            }
        }
        SetLed(i, colour, Scale(level, KeyLevel(i)));
    }
}

// ---------------------------------------------------------------- key level and strip buffers

std::uint8_t CLightEngine::KeyLevel(int index) const
{
    // Reads outside the 170 slots give 0, so callers may pass an LED index without checking it.
    if (index < 0 || index >= kKeyLevelCount) return 0;
    return m_keyLevels[index].load(std::memory_order_relaxed);
}

void CLightEngine::SetKeyLevel(int index, std::uint8_t level)
{
    if (index < 0 || index >= kKeyLevelCount) return;
    m_keyLevels[index].store(level, std::memory_order_relaxed);
}

std::uint8_t CLightEngine::StripFlag(int index) const
{
    if (index < 0 || index >= kStripLength) return 0;
    return m_strip[index].load(std::memory_order_relaxed);
}

void CLightEngine::SetStripFlag(int index, std::uint8_t flag)
{
    if (index < 0 || index >= kStripLength) return;
    m_strip[index].store(flag, std::memory_order_relaxed);
}

void CLightEngine::DecayKeyLight(std::uint8_t n, std::uint8_t effect)
{
    if (n >= kKeyLevelCount) return;
    const int level = KeyLevel(n);
    int step = 0;
    // Effect 29 decays by the high bits; from 255 the level runs 255, 210, 165, 120, 75, 40, 5, 4,
    // and so on.
    if (effect == 29) {
        if (level & 0x90) step = 45;
        else if (level & 0x60) step = 35;
        else if (level) step = 1;
    } else {
        // Other effects take 40, 30, then 15 for effect 0 or 10 otherwise, then 8 above 16, then
        // 1; effect 0 from 255 runs 255, 215, 175, 135, 95, 65, 35, 20, 12, 11, and so on.
        const int third = effect == 0 ? 15 : 10;
        if (level & 0x80) step = 40;
        else if (level & 0x40) step = 30;
        else if (level & 0x20) step = third;
        else if (level > 16) step = 8;
        else if (level) step = 1;
    }
    // Effect 29 takes 45 from levels such as 16..31; the level stops at 0 instead of wrapping.
    SetKeyLevel(n, static_cast<std::uint8_t>(std::max(level - step, 0)));
}

void CLightEngine::LightFlaggedKeys()
{
    // Only the first 9 strip flags map to key levels here.
    for (int i = 0; i < 9; ++i)
        if (StripFlag(i)) SetKeyLevel(i, 255);
}

void CLightEngine::LightFlaggedStrip()
{
    // Bounded by the LED count as well, so a device with fewer LEDs than strip positions never
    // lights a level past its last LED.
    const int end = std::min(m_nLeds, kStripLength);
    for (int i = 0; i < end; ++i)
        if (StripFlag(i)) SetKeyLevel(i, 255);
}

void CLightEngine::RotateLightStrip(std::uint8_t direction)
{
    RotateStripPart(kStripLength, direction);
}

void CLightEngine::RotateStripPart(int length, std::uint8_t direction)
{
    length = std::min(length, kStripLength);
    if (length < 2) return;
    // Example with length 3 and flags A B C: a nonzero direction gives C A B, and zero gives B C
    // A.
    if (direction) {
        const std::uint8_t last = StripFlag(length - 1);
        for (int i = length - 1; i > 0; --i) SetStripFlag(i, StripFlag(i - 1));
        SetStripFlag(0, last);
    } else {
        const std::uint8_t first = StripFlag(0);
        for (int i = 0; i < length - 1; ++i) SetStripFlag(i, StripFlag(i + 1));
        SetStripFlag(length - 1, first);
    }
}

void CLightEngine::ClearLightBuffers()
{
    // Clears both buffers cell by cell; a cell another thread writes meanwhile may stay set.
    for (auto& level : m_keyLevels) level.store(0, std::memory_order_relaxed);
    for (auto& flag : m_strip) flag.store(0, std::memory_order_relaxed);
}

// ---------------------------------------------------------------- light-step player

void CLightEngine::SetLightSteps(std::vector<LightStep> steps)
{
    std::lock_guard lock(m_stepLock);
    m_steps = std::move(steps);
    m_stepCount = static_cast<int>(m_steps.size());
    m_stepIndex = 0;
    // A new list's first step gets its whole time.
    m_stepTimerPending = true;
}

int CLightEngine::GetStepIndex() const
{
    std::lock_guard lock(m_stepLock);
    return m_stepIndex;
}

int CLightEngine::GetStepCount() const
{
    std::lock_guard lock(m_stepLock);
    return m_stepCount;
}

void CLightEngine::PlayLightSequence()
{
    LightStep step;
    {
        std::lock_guard lock(m_stepLock);
        // The first call after SetLightSteps starts the step's timer here, on the light thread,
        // rather than when the list was set.
        if (m_stepTimerPending) {
            m_stepTimerPending = false;
            m_stepStart = GetTickCount();
        }
        // An index left past the end of a shorter list starts over at step 0.
        if (m_stepIndex >= m_stepCount) m_stepIndex = 0;
        // With no steps, every LED is drawn off.
        if (m_steps.empty() || m_stepCount <= 0) {
            RenderOff();
            return;
        }
        // The step is copied so that rendering runs without holding the step lock.
        step = m_steps[static_cast<std::size_t>(m_stepIndex)];
    }

    ++m_playerCounter;
    // Breathing, static and wave render only when the counter reaches this threshold, so a larger
    // BlinkUnits value slows them; blink advances on every call and times itself.
    const int threshold = BlinkUnits(step.speed);
    // The phase wraps with ">=" so an index another sub-mode left high never passes a table.
    auto advance = [this](int limit) {
        ++m_playerPhase;
        if (m_playerPhase >= limit) m_playerPhase = 0;
    };
    switch (step.mode) {
    case 0:
        if (m_playerCounter >= threshold) {
            advance(128);
            m_playerCounter = 0;
            RenderStepBreathing(step, m_playerPhase);
        }
        break;
    // Static renders on the same schedule; its phase (0..8) is passed but RenderStepStatic ignores
    // it.
    case 1:
        if (m_playerCounter >= threshold) {
            advance(9);
            m_playerCounter = 0;
            RenderStepStatic(step, m_playerPhase);
        }
        break;
    // The phase moves on every call; the on/off timing is done in RenderStepBlink.
    case 2:
        advance(128);
        if (m_playerCounter >= threshold) m_playerCounter = 0;
        RenderStepBlink(step, m_playerPhase);
        break;
    case 4:
        if (m_playerCounter >= threshold) {
            advance(192);
            m_playerCounter = 0;
            RenderStepWave(step, m_playerPhase);
        }
        break;
    case 5:
        // Spectrum is paced by KeyboardInterval instead of BlinkUnits.
        if (m_playerCounter >= KeyboardInterval(1, step.speed)) {
            advance(192);
            m_playerCounter = 0;
            RenderStepSpectrum(step, m_playerPhase);
        }
        break;
    default:
        break;
    }
    // Resets the counter at 255, so it cannot grow without bound under a mode that never resets
    // it, such as an unknown one.
    if (m_playerCounter == 255) m_playerCounter = 0;

    const std::uint32_t now = GetTickCount();
    // Once the step's time since m_stepStart has passed, the next step begins, wrapping to 0 after
    // the last.
    if (now - m_stepStart > step.time) {
        std::lock_guard lock(m_stepLock);
        // If SetLightSteps ran meanwhile, the new list keeps index 0 and its timer starts on the
        // next call instead.
        if (!m_stepTimerPending) {
            ++m_stepIndex;
            if (m_stepIndex >= m_stepCount) m_stepIndex = 0;
            m_stepStart = now;
        }
    }
}

void CLightEngine::RenderStepBreathing(const LightStep& step, int phase)
{
    // The player keeps no wheel position for a multi-colour step: it stays on the first entry.
    const Rgb colour = step.multiColor ? ColorWheel[0] : ColourOf(step);
    // The mask keeps the index inside the 128-entry curve, whatever phase another mode left
    // behind.
    FillLeds(colour, Scale(BreathCurve128[phase & 127], BrightnessLevel(step.brightness)));
}

void CLightEngine::RenderStepStatic(const LightStep& step, int)
{
    FillLeds(ColourOf(step), BrightnessLevel(step.brightness));
}

void CLightEngine::RenderStepBlink(const LightStep& step, int phase)
{
    // Timed by the page's speed, not the step's.
    const std::uint8_t pageSpeed = GetLightSetting().info.Speed;
    const std::uint32_t now = GetTickCount();
    // On each toggle, the wheel is set 14 entries past the player phase, or to 0 when that would
    // reach 192.
    if (now - m_stepBlinkStamp >= BlinkUnits(pageSpeed) * 200u) {
        m_stepBlinkOn = !m_stepBlinkOn;
        m_stepBlinkStamp = now;
        const int wheel = phase + 14;
        m_stepBlinkWheel = static_cast<std::uint8_t>(wheel >= 192 ? 0 : wheel);
    }
    if (!m_stepBlinkOn) {
        FillLeds({}, 0);
        return;
    }
    FillLeds(step.multiColor ? ColorWheel[m_stepBlinkWheel] : ColourOf(step),
             BrightnessLevel(step.brightness));
}

void CLightEngine::RenderStepWave(const LightStep& step, int phase)
{
    const std::uint8_t level = BrightnessLevel(step.brightness);
    // Clamped so that a phase left by another mode stays on the 192-entry wheel. A set direction
    // at phase 0 gives 192, folded to 191; otherwise phase 191 gives 192, folded to 0.
    phase = std::clamp(phase, 0, 191);
    int c = step.direction ? 192 - phase : phase + 1;
    if (c >= 192) c = step.direction ? 191 : 0;
    for (int i = 0; i < m_nLeds; ++i) {
        if (step.multiColor) {
            SetLed(i, ColorWheel[c], level);
            c += 12;
            if (c >= 192) c -= 192;
        } else {
            // For a single colour, LED i reads BreathCurve96 at (c + 12(i+1)) mod 96; for example,
            // c = 90 gives LED 0 entry 6.
            SetLed(i, ColourOf(step), Scale(level, BreathCurve96[(c + 12 * (i + 1)) % 96]));
        }
    }
}

void CLightEngine::RenderStepSpectrum(const LightStep& step, int phase)
{
    FillLeds(ColorWheel[phase & 0xFF], BrightnessLevel(step.brightness));
}

// ---------------------------------------------------------------- per-LED layers

int CLightEngine::LayerSpan() const
{
    // Layers are drawn only for indices that every buffer has: the layer list, the LED list and
    // the 170 state slots.
    return std::min({static_cast<int>(m_layers.size()), m_nLeds, kKeyLevelCount});
}

bool CLightEngine::HasLayers() const
{
    std::lock_guard lock(m_layerLock);
    const int span = LayerSpan();
    for (int i = 0; i < span; ++i)
        if (m_layers[i].Present) return true;
    return false;
}

void CLightEngine::SetLayers(std::vector<KeyLightLayer> layers)
{
    std::lock_guard lock(m_layerLock);
    m_layers = std::move(layers);
    // Each pass runs with reset, so new layers start from phase 0 and take their blink periods and
    // cycle step counts from their Speed.
    RenderLayerBreathing(true);
    RenderLayerBlink(true);
    RenderLayerCycle(true);
}

std::vector<KeyLightLayer> CLightEngine::GetLayers() const
{
    std::lock_guard lock(m_layerLock);
    return m_layers;
}

void CLightEngine::ApplyKeyLightLayers()
{
    // One lock covers all passes, so another thread cannot replace the list midway. Each pass
    // draws only LEDs of its own kind (breathing 0, static 1, cycle 3, blink 2, off 4), so at most
    // one of them draws a given LED.
    std::lock_guard lock(m_layerLock);
    RenderLayerBreathing(false);
    RenderLayerStatic();
    RenderLayerCycle(false);
    RenderLayerBlink(false);
    RenderLayerOff();
}

void CLightEngine::RenderLayerBreathing(bool reset)
{
    std::lock_guard lock(m_layerLock);
    if (reset) {
        // Reset clears breathing state for every LED up to 170, not only those with layers.
        const int n = std::min(m_nLeds, kKeyLevelCount);
        for (int i = 0; i < n; ++i) {
            m_layerState[i].breathPhase = 0;
            m_layerState[i].breathWheel = 0;
        }
    }
    const int span = LayerSpan();
    for (int i = 0; i < span; ++i) {
        const LightInfoRecord& layer = m_layers[i];
        if (!layer.Present || layer.SelectItem != 0) continue;
        LayerState& st = m_layerState[i];
        const Rgb colour = layer.MultiColor ? ColorWheel[st.breathWheel] : ColourOf(layer);
        // The phase moves by Speed (capped at 14) plus 4 per frame, so Speed 6 moves 10. Reaching
        // 128 restarts the breath at 0 and moves the wheel one entry.
        const int speed = std::min<int>(layer.Speed, 14);
        const int phase = st.breathPhase + speed + 4;
        if (phase >= 128) {
            st.breathPhase = 0;
            ++st.breathWheel;
            if (st.breathWheel > 192) st.breathWheel = 191;
        } else {
            st.breathPhase = static_cast<std::uint8_t>(phase);
        }
        SetLed(i, colour, Scale(BreathCurve128[st.breathPhase], BrightnessLevel(layer.Light)));
    }
}

void CLightEngine::RenderLayerStatic()
{
    std::lock_guard lock(m_layerLock);
    const int span = LayerSpan();
    for (int i = 0; i < span; ++i) {
        const LightInfoRecord& layer = m_layers[i];
        if (layer.SelectItem == 1) SetLed(i, ColourOf(layer), BrightnessLevel(layer.Light));
    }
}

void CLightEngine::RenderLayerCycle(bool reset)
{
    std::lock_guard lock(m_layerLock);
    const int span = LayerSpan();
    if (reset) {
        for (int i = 0; i < span; ++i) {
            if (!m_layers[i].Present) continue;
            m_layerState[i].cycleCounter = 0;
            m_layerState[i].cycleWheel = 0;
            // cycleSteps is taken from Speed only on reset; a value of 0 or 1 moves the wheel
            // every frame.
            m_layerState[i].cycleSteps = BlinkUnits(m_layers[i].Speed);
        }
    }
    for (int i = 0; i < span; ++i) {
        const LightInfoRecord& layer = m_layers[i];
        if (!layer.Present || layer.SelectItem != 3) continue;
        LayerState& st = m_layerState[i];
        ++st.cycleCounter;
        // The wheel moves one entry every cycleSteps frames and wraps after 191.
        if (st.cycleCounter >= st.cycleSteps) {
            st.cycleCounter = 0;
            ++st.cycleWheel;
            if (st.cycleWheel > 191) st.cycleWheel = 0;
        }
        SetLed(i, ColorWheel[st.cycleWheel], BrightnessLevel(layer.Light));
    }
}

void CLightEngine::RenderLayerBlink(bool reset)
{
    std::lock_guard lock(m_layerLock);
    const int span = LayerSpan();
    if (reset) {
        for (int i = 0; i < span; ++i) {
            LayerState& st = m_layerState[i];
            st.blinkStamp = 0;
            st.blinkWheel = 0;
            st.blinkOn = 0;
            // The period uses the same 200 ticks per unit as the base blink.
            st.blinkPeriod = BlinkUnits(m_layers[i].Speed) * 200u;
        }
    }
    const std::uint32_t now = GetTickCount();
    for (int i = 0; i < span; ++i) {
        const LightInfoRecord& layer = m_layers[i];
        LayerState& st = m_layerState[i];
        // Every layer is timed, whatever its kind, so a switch to blink keeps the rhythm.
        if (now - st.blinkStamp >= st.blinkPeriod) {
            st.blinkOn = !st.blinkOn;
            st.blinkStamp = now;
            const int wheel = st.blinkWheel + 14;
            // The wheel moves 14 per toggle and returns to 0 instead of wrapping; for example, 182
            // + 14 = 196 gives 0.
            st.blinkWheel = static_cast<std::uint8_t>(wheel >= 192 ? 0 : wheel);
        }
        if (layer.SelectItem != 2) continue;
        if (!st.blinkOn) {
            SetLed(i, {}, 0);
            continue;
        }
        SetLed(i, layer.MultiColor ? ColorWheel[st.blinkWheel] : ColourOf(layer),
               BrightnessLevel(layer.Light));
    }
}

std::uint8_t CLightEngine::LayerBlinkWheel(int i) const
{
    std::lock_guard lock(m_layerLock);
    // Indices outside the 170 state slots read 0.
    return i >= 0 && i < kKeyLevelCount ? m_layerState[i].blinkWheel : 0;
}

void CLightEngine::RenderLayerOff()
{
    std::lock_guard lock(m_layerLock);
    const int span = LayerSpan();
    for (int i = 0; i < span; ++i)
        if (m_layers[i].SelectItem == 4) SetLed(i, {}, 0);
}

}  // namespace light
