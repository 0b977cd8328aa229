// The mouse pad's own light effects over the shared engine: its wave, and the light thread's
// pass that picks a renderer by light mode at the pad's pace.
#pragma once

#include <cstdint>

#include "devices/light/LightEngine.h"

namespace padlight {

// Light modes of the pad's settings block (byte 1 in the page).
enum PadMode : std::uint8_t {
    kWave = 0,
    kSpectrum = 1,
    kBreathing = 2,
    kStatic = 3,
    kBlink = 4,
    kSequence = 5,
    kChase = 6,
    kChasePairs = 7,
    kOff = 8,
};

// The pad's wave: with the colour cycle a hue wheel walk one step a frame with LEDs 7 hues
// apart; without it a breath of the set colour passing along the LEDs, 7 curve entries apart.
void RenderPadWave(light::CLightEngine& engine);

// Passes between frames of `mode` at speed index `speed` (0 slowest); modes without a frame
// rate (the step player) answer 0.
std::uint8_t PadFrameInterval(std::uint8_t mode, std::uint8_t speed);

// The light thread's state between passes. The headset runs the same pass with the engine's
// wave and without seeding the chases (its chases stay dark).
class CPadLightLoop {
public:
    enum class Kind { Pad, Headset };
    explicit CPadLightLoop(Kind kind = Kind::Pad) : m_kind(kind) {}

    // One pass with the transport open and not held: counts the pass, renders a frame of the
    // mode once its interval is reached (the step player every pass for mode 5 and modes above
    // 8), then lays the per-LED layers over it.
    void Pass(light::CLightEngine& engine, std::uint8_t mode, std::uint8_t speed);
    std::uint8_t Counter() const { return m_counter; }
    // Passes from now until one that does more than count: 1 for the step player, the layers
    // and a mode's first pass, else what is left of the mode's interval.
    int PassesToNextFrame(const light::CLightEngine& engine, std::uint8_t mode, std::uint8_t speed) const;

private:
    Kind m_kind;
    std::uint8_t m_counter = 0;
    int m_lastMode = -1;
};

}  // namespace padlight
