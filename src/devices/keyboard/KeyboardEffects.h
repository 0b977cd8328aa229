// The keyboard's own software light effects: per-key waves, ripples, fades, sparkles, the show,
// the audio bars and the reactive keys, computed frame by frame into the page's light engine.
//
// Threads: the light thread renders, the sync thread reports keys, the UI thread resets the
// state, starts effects and hands in audio. All effect state sits under one lock held for a
// whole render or event; the LED list and key levels are the engine's atomics.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <random>

#include "device_io/ProfileTypes.h"
#include "devices/keyboard/KeyboardLayout.h"
#include "devices/keyboard/KeyboardTables.h"
#include "devices/light/LightEngine.h"

namespace keyboard {

inline constexpr int kAudioBands = 25;
// Effects the device runs itself; the page streams frames only for these.
inline constexpr int kEffectCustom = 20;
inline constexpr int kEffectAudio = 29;
inline constexpr int kEffectExternal = 30;

// The interval table row of an effect, or -1 for effects the sequence player runs on every pass.
int EffectIntervalRow(int effect);
// Counted ticks between frames of an effect at a speed; 0 renders on every pass.
int EffectInterval(int effect, int speed);

class CKeyboardEffects {
public:
    // keyOfLed gives the device key at an LED position (kNoPosition for none).
    CKeyboardEffects(light::CLightEngine& engine, std::function<std::uint8_t(int led)> keyOfLed);

    // The random source of sparkles, pulses and ripples; seeded per page.
    void SeedRandom(std::uint32_t seed);
    void SetRandomSource(std::function<std::uint32_t()> source);

    void SetAudioSetting(const AudioLightSetting& setting);
    // Levels are clamped to 0..2000; at most 25 levels and 6 values are taken.
    void SetAudioSpectrum(const std::int32_t* levels, int count);
    void SetAudioValues(const std::int32_t* values, int count);

    // Clears phase, step counter, hues, fade states, levels, planes and audio buffers.
    void ResetEffectState();
    // The start action of an effect after a reset (the custom colours are the page's).
    void StartEffect(int effect);
    // Sets every hue to 0 (applying settings in effect 24).
    void ClearHues();
    void SetPhase(std::uint8_t phase);

    // One frame of the effect the light setting names; false for effects this class does not
    // render (the sequence player's).
    bool Render(int effect);

    // A device key event from the cable's sync thread: action 1 press, 2 release.
    void OnKeyEvent(int deviceKey, int action);
    void OnReactiveKey(int led, int action);

    // State, for tests and the page.
    std::uint8_t Phase() const;
    std::uint8_t Hue(int led) const;
    std::uint8_t FadeState(int led) const;
    std::uint8_t Plane(int plane, int column) const;
    // The audio level of a band as last received (0 outside the bands).
    std::int32_t AudioLevel(int band) const;

private:
    using Lock = std::lock_guard<std::mutex>;
    std::uint32_t Rand();
    PackedLightSetting Setting() const { return m_engine.GetLightSetting(); }
    std::uint8_t Level(int led) const { return m_engine.KeyLevel(led); }
    void SetLevel(int led, int level);
    void Decay(int led, int mode) { m_engine.DecayKeyLight(static_cast<std::uint8_t>(led), static_cast<std::uint8_t>(mode)); }
    // A colour at level Bf x scale / 256, or at Bf.
    void Show(int led, light::Rgb colour, int scale);
    void ShowFull(int led, light::Rgb colour);
    // Point k of a wave: the colour wheel at full level with the colour cycle, else the set
    // colour at curve[k].
    void ShowWavePoint(int led, const LightInfoRecord& info, const std::uint8_t* curve, int k);
    light::Rgb EffectColour(const LightInfoRecord& info, int led) const;
    void ShowEffectColour(const LightInfoRecord& info, int led);

    void ResetLocked();
    void SpreadHues();
    void SeedRippleAtKey(int led, int action);
    // The line ripple starts from a key as the ripple does.
    void SeedLineRippleAtKey(int led, int action) { SeedRippleAtKey(led, action); }
    // Start actions of the effects that need a seeded state.
    void SeedWaveCenter();
    void SeedWaveLeft();
    void SeedColumnCounters();
    void SeedColumnLevels();
    void ClearAudioLevels();
    void MarkPressedKey(int led, int action);
    void LightKeyNeighbours(int led, int action);
    bool IsNearHeldKey(int column, int row, int led) const;
    void LightWavePlanes(const LightInfoRecord& info);
    void ShiftWavePlanes();
    void ShiftWavePlanesSideways();
    void ReseedPlanes(int column, std::uint8_t bit);

    void RenderColumnWave(const LightInfoRecord& info);
    void RenderColumnFlow(const LightInfoRecord& info);
    void RenderOrderGradient(const LightInfoRecord& info);
    void RenderRowRainbow(const LightInfoRecord& info);
    void RenderBandWave(const LightInfoRecord& info);
    void RenderBreathing(const LightInfoRecord& info);
    void RenderStatic(const LightInfoRecord& info);
    void RenderHueCycle();
    void RenderZzccColor(const LightInfoRecord& info);
    void RenderCustomColors();
    void RenderExternalColor();
    void RenderKeyFade(const LightInfoRecord& info);
    void RenderSparkle(const LightInfoRecord& info);
    void RenderRandomPulse(const LightInfoRecord& info);
    void RenderTwinkle(const LightInfoRecord& info);
    void RenderRunningLight(const LightInfoRecord& info);
    void RenderTrace(const LightInfoRecord& info);
    void RenderShow(const LightInfoRecord& info);
    void RenderRipple(const LightInfoRecord& info);
    void RenderLineRipple(const LightInfoRecord& info);
    void RenderCenterWaves(const LightInfoRecord& info);
    void RenderEdgeWaves(const LightInfoRecord& info);
    void RenderAudio(const LightInfoRecord& info);
    void RenderAudioColumns(const LightInfoRecord& info, const std::array<std::int32_t, kAudioBands>& levels);
    void RenderAudioSplitColumns(const LightInfoRecord& info, const std::array<std::int32_t, kAudioBands>& levels);
    void RenderAudioRipple();
    void RenderAudioBands(const std::array<std::int32_t, kAudioBands>& levels);
    void RenderAudioPeaks(const LightInfoRecord& info, const std::array<std::int32_t, kAudioBands>& levels);
    void RenderAudioRowBars(const LightInfoRecord& info, const std::array<std::int32_t, kAudioBands>& levels);
    void RenderAudioSplitRows(const LightInfoRecord& info, const std::array<std::int32_t, kAudioBands>& levels);
    // A cell of a bar: lit (level 255, shown at full), else as it has faded: the colour at its
    // level, or the background once it is below 10.
    void ShowBarCell(int led, bool lit, light::Rgb colour);
    // Level above 9: the foreground (wheel with the seven-colour flag) at scale level; else the
    // background at full.
    void ShowAudioCell(int led, light::Rgb wheel);

    light::CLightEngine& m_engine;
    std::function<std::uint8_t(int)> m_keyOfLed;
    mutable std::mutex m_lock;
    std::mt19937 m_random{0x4B42u};
    std::function<std::uint32_t()> m_randomSource;

    std::uint8_t m_brightness = 0;  // of the frame being rendered
    std::uint8_t m_phase = 0;
    std::uint8_t m_stepCounter = 0;
    std::uint8_t m_columnOffset = 0;
    std::array<std::uint8_t, kLedCount> m_hue{};
    std::array<std::uint8_t, kLedCount> m_fade{};
    std::array<std::uint8_t, kLedCount> m_held{};
    std::array<std::uint8_t, kLedCount> m_counter{};
    std::array<std::array<std::uint8_t, kMatrixColumns>, 4> m_planes{};

    AudioLightSetting m_audio{};
    std::array<std::int32_t, kAudioBands> m_levels{};
    std::array<std::int32_t, kAudioBands> m_peaks{};
    // External colour: six values, the first three red, green, blue.
    std::array<std::int32_t, 6> m_external{};
    int m_loudnessSum = 0;
};

}  // namespace keyboard
