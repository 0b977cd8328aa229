// The software light engine of one device page: its LED colour list, the renderers that compute
// one frame at a time into it, the per-LED key level and strip buffers, the light-step player
// and the per-LED layer pass.
//
// Threads: the renderers, the player and the layer pass run on the page's light thread. Other
// threads may at any time write an LED (SetLedColor, the light-sync thread), read one
// (GetLedColor, SendLedFrame on the UI thread), publish a new light setting, replace the step
// or layer list, or touch the key level and strip buffers (reactive keys on a sync thread).
// LED entries and buffer cells are single atomics: a reader may see a frame that is partly old,
// which only shows until the next frame. Resize must not run while a light thread does.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "device_io/LightInfoRecord.h"
#include "device_io/ProfileTypes.h"
#include "devices/light/LightTables.h"
#include "panels/PackedLightSetting.h"

// One LED's own light layer: the profile's light list entry for that LED, in the layout of the
// light records (kind, brightness, speed, direction, colour flag, colour, present flag).
using KeyLightLayer = LightInfoRecord;

namespace light {

// red | green << 8 | blue << 16 | level << 24
std::uint32_t PackLedColor(const LedColor& c);
LedColor UnpackLedColor(std::uint32_t packed);

// The next value of a counter within [0, limit) in 8-bit arithmetic (see StepWrap).
std::uint8_t StepPhase(std::uint8_t direction, std::uint8_t limit, std::uint8_t value,
                       std::uint8_t step);

inline constexpr int kKeyLevelCount = 170;
inline constexpr int kStripLength = 23;

class CLightEngine {
public:
    CLightEngine();
    CLightEngine(const CLightEngine&) = delete;
    CLightEngine& operator=(const CLightEngine&) = delete;

    // --- LED colour list
    // Sizes the list and the layer list to count and zeroes every LED and layer record.
    void Resize(int count);
    int LedCount() const { return m_nLeds; }
    // Out-of-range indices are ignored (set) or read as 0 (get).
    void SetLedColor(int index, std::uint32_t packed);
    std::uint32_t GetLedColor(int index) const;
    LedColor GetLed(int index) const { return UnpackLedColor(GetLedColor(index)); }
    void SetLed(int index, Rgb colour, std::uint8_t level);
    void FillLeds(Rgb colour, std::uint8_t level);

    // --- Change pacing: whoever shows the list need not look again until it changes.
    // Moves whenever an LED takes a different value (or MarkChanged is called).
    std::uint64_t Version() const { return m_version.load(); }
    // Has wake run once, on the thread that makes the next change. False, with wake dropped,
    // when the list already moved past `seen`. A null wake disarms.
    bool ArmChangeWake(std::uint64_t seen, std::function<void()> wake);
    // Something that shows the list other than its LEDs changed.
    void MarkChanged() { NoteChange(); }

    // --- Light setting: published whole, read as one snapshot per frame.
    void SetLightSetting(const PackedLightSetting& setting);
    PackedLightSetting GetLightSetting() const;

    // --- Renderer state (light thread only)
    std::uint8_t m_phase = 0;
    std::uint8_t m_wheel = 0;  // also the preset index of the multi-colour breathing
    std::uint8_t m_blinkOn = 0;
    std::uint32_t m_blinkStamp = 0;
    std::uint8_t m_chaseCounter = 0;

    // --- The seven base renderers
    void RenderBreathing();
    void RenderBreathingMulti();
    void RenderStatic();
    void RenderSpectrum();
    void RenderBlink();
    void RenderBlinkMulti();
    void RenderOff();

    // --- Renderers of the strip devices (headset; the pad shares the chases)
    void RenderWave();
    void RenderChasePairs();
    void RenderChase();

    // --- Key level (170) and strip (23) buffers
    std::uint8_t KeyLevel(int index) const;
    void SetKeyLevel(int index, std::uint8_t level);
    std::uint8_t StripFlag(int index) const;
    void SetStripFlag(int index, std::uint8_t flag);
    // One decay step of a key's level; n of 170 or more is ignored, the level stops at 0.
    void DecayKeyLight(std::uint8_t n, std::uint8_t effect);
    // Strip positions 0..8 with a flag light their key fully.
    void LightFlaggedKeys();
    // Every strip position below min(LED count, 23) with a flag lights its LED fully.
    void LightFlaggedStrip();
    void RotateLightStrip(std::uint8_t direction);
    // Rotates the first length (at most 23) strip flags by one; nonzero direction moves the last
    // of them to position 0.
    void RotateStripPart(int length, std::uint8_t direction);
    void ClearLightBuffers();

    // --- Light-step player
    // Replaces the step list, restarts at step 0 and restarts the step's timer.
    void SetLightSteps(std::vector<LightStep> steps);
    int GetStepIndex() const;
    int GetStepCount() const;
    void PlayLightSequence();
    void RenderStepBreathing(const LightStep& step, int phase);
    void RenderStepStatic(const LightStep& step, int phase);
    void RenderStepBlink(const LightStep& step, int phase);
    void RenderStepWave(const LightStep& step, int phase);
    void RenderStepSpectrum(const LightStep& step, int phase);
    int m_playerPhase = 0;
    int m_playerCounter = 0;

    // --- Per-LED layers; element i belongs to LED i.
    // Replaces the layer list and runs the breathing, blink and cycle passes with their state
    // reset, as loading a profile does.
    void SetLayers(std::vector<KeyLightLayer> layers);
    std::vector<KeyLightLayer> GetLayers() const;
    // True when some LED has a layer that the layer pass draws.
    bool HasLayers() const;
    void ApplyKeyLightLayers();
    // The passes; the caller holds the layer lock (it is recursive).
    void RenderLayerBreathing(bool reset);
    void RenderLayerStatic();
    void RenderLayerCycle(bool reset);
    void RenderLayerBlink(bool reset);
    void RenderLayerOff();
    // The blink pass's wheel position of LED i, which runs for layers of every kind.
    std::uint8_t LayerBlinkWheel(int i) const;

    std::recursive_mutex& StepLock() { return m_stepLock; }
    std::recursive_mutex& LayerLock() { return m_layerLock; }

private:
    int LayerSpan() const;
    void NoteChange();

    int m_nLeds = 0;
    std::unique_ptr<std::atomic<std::uint32_t>[]> m_leds;
    std::atomic<std::uint64_t> m_version{0};
    std::atomic<bool> m_wakeArmed{false};
    std::mutex m_wakeLock;
    std::function<void()> m_wake;  // under m_wakeLock

    mutable std::mutex m_settingLock;
    PackedLightSetting m_setting{};

    std::array<std::atomic<std::uint8_t>, kKeyLevelCount> m_keyLevels{};
    std::array<std::atomic<std::uint8_t>, kStripLength> m_strip{};

    mutable std::recursive_mutex m_stepLock;
    std::vector<LightStep> m_steps;
    int m_stepIndex = 0;
    int m_stepCount = 0;
    bool m_stepTimerPending = true;  // under the step lock
    std::uint32_t m_stepStart = 0;
    std::uint8_t m_stepBlinkOn = 0;
    std::uint8_t m_stepBlinkWheel = 0;
    std::uint32_t m_stepBlinkStamp = 0;

    mutable std::recursive_mutex m_layerLock;
    std::vector<KeyLightLayer> m_layers;
    struct LayerState {
        std::uint8_t breathPhase = 0;
        std::uint8_t breathWheel = 0;
        std::uint8_t blinkOn = 0;
        std::uint8_t blinkWheel = 0;
        std::uint32_t blinkPeriod = 0;
        std::uint32_t blinkStamp = 0;
        std::uint8_t cycleCounter = 0;
        std::uint8_t cycleSteps = 0;
        std::uint8_t cycleWheel = 0;
    };
    std::array<LayerState, kKeyLevelCount> m_layerState{};
};

}  // namespace light
