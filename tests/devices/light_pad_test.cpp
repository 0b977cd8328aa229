// The mouse pad's wave and its light thread's pass over the shared engine.
#include "devices/mousepad/PadLight.h"
#include "light_fixture.h"

using lighttest::LightTest;

namespace {

// A pad-sized engine of 15 LEDs plus one pad light loop. The tests drive the loop one pass at a
// time on the fixture's stepped clock.
class PadLightTest : public LightTest {
protected:
    void SetUp() override
    {
        LightTest::SetUp();
        engine.Resize(15);
    }
    // The chase's head: the flagged strip position, -1 when none, -2 for more than one.
    int Head() const
    {
        // Scans every strip position. The first flag found sets the head; a second one turns it to
        // -2.
        int head = -1;
        for (int i = 0; i < light::kStripLength; ++i)
            if (engine.StripFlag(i)) head = head == -1 ? i : -2;
        return head;
    }
    padlight::CPadLightLoop loop;
};

// Multi-colour wave at brightness 4. The phase starts at 180 and ends at 179, so m_phase + 1 is
// 180. LED i shows wheel entry (180 + 7i) % 192; LED 14, for example, shows (180 + 98) % 192 = 86.
// Every LED is at level 255.
TEST_F(PadLightTest, CycleWaveWalksTheWheelWithLedsSevenHuesApart)
{
    Setting(4, 0, 0, 1, 0, 0, 0);
    engine.m_phase = 180;
    padlight::RenderPadWave(engine);
    const int first = engine.m_phase + 1;
    EXPECT_EQ(first, 180);  // direction 0 walks down
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(Colour(i), light::ColorWheel[(first + 7 * i) % 192]) << i;
        EXPECT_EQ(engine.GetLed(i).level, 255) << i;
    }
}

TEST_F(PadLightTest, PlainWaveIsABreathOfTheSetColourAlongTheLeds)
{
    // Single-colour red wave at brightness 2. LED i's level is 135 × BreathCurve96[position] >> 8,
    // with the position moving 7 curve entries per LED and wrapping at 96. The colour stays the
    // set red throughout.
    Setting(2, 0, 0, 0, 255, 0, 0);
    struct Case {
        std::uint8_t phaseBefore;
        int firstPosition;
    } cases[] = {{10, 10}, {0, 0}};  // phase 95 is past the curve's end: position 0
    for (const Case& c : cases) {
        engine.m_phase = c.phaseBefore;
        padlight::RenderPadWave(engine);
        int position = c.firstPosition;
        for (int i = 0; i < 15; ++i) {
            EXPECT_EQ(Colour(i), (light::Rgb{255, 0, 0})) << i;
            EXPECT_EQ(engine.GetLed(i).level, 135 * light::BreathCurve96[position] >> 8) << i;
            position = (position + 7) % 96;
        }
    }
}

TEST_F(PadLightTest, FrameIntervalsByModeAndSpeed)
{
    // Intervals for speeds 0 to 4 are 8, 6, 4, 2 and 1 passes. Speeds of 5 and above give 0 for
    // the rendering modes listed, and modes 5, 9 and 200 give 0 at any speed.
    const int rendered[] = {8, 6, 4, 2, 1};
    for (std::uint8_t mode : {0, 1, 2, 3, 4, 6, 7, 8})
        for (std::uint8_t speed = 0; speed < 15; ++speed)
            EXPECT_EQ(padlight::PadFrameInterval(mode, speed), speed < 5 ? rendered[speed] : 0);
    for (std::uint8_t mode : {5, 9, 200})
        EXPECT_EQ(padlight::PadFrameInterval(mode, 0), 0);
    EXPECT_EQ(padlight::PadFrameInterval(3, 255), 0);
}

TEST_F(PadLightTest, StaticRendersOnceTheIntervalIsReached)
{
    // Static at speed 1 has an interval of 6. Passes 1 to 5 leave LED 0 dark, the sixth draws it
    // at full level, and the loop's counter goes back to 0.
    Setting(4, 0, 0, 0, 0, 255, 0);
    for (int pass = 1; pass < 6; ++pass) {
        loop.Pass(engine, padlight::kStatic, 1);
        EXPECT_EQ(engine.GetLed(0).level, 0) << pass;
    }
    loop.Pass(engine, padlight::kStatic, 1);
    EXPECT_EQ(engine.GetLed(0).level, 255);
    EXPECT_EQ(loop.Counter(), 0);
}

// What a light thread whose frames nobody sees may sleep through: the counting passes left of
// the interval, and no more than one pass while anything else needs every pass.
TEST_F(PadLightTest, PassesToTheNextFrameAreTheRestOfTheInterval)
{
    // Traced for static at speed 1 (interval 6). It is 1 before any pass, 5 after one pass, 1
    // after five passes, and 6 again right after the render. Speed 4, another mode, or any present
    // layer each give 1.
    EXPECT_EQ(loop.PassesToNextFrame(engine, padlight::kStatic, 1), 1);  // a mode's first pass
    loop.Pass(engine, padlight::kStatic, 1);
    EXPECT_EQ(loop.PassesToNextFrame(engine, padlight::kStatic, 1), 5);
    for (int i = 0; i < 4; ++i) loop.Pass(engine, padlight::kStatic, 1);
    EXPECT_EQ(loop.PassesToNextFrame(engine, padlight::kStatic, 1), 1);
    loop.Pass(engine, padlight::kStatic, 1);  // renders
    EXPECT_EQ(loop.PassesToNextFrame(engine, padlight::kStatic, 1), 6);
    EXPECT_EQ(loop.PassesToNextFrame(engine, padlight::kStatic, 4), 1);
    EXPECT_EQ(loop.PassesToNextFrame(engine, padlight::kBreathing, 1), 1);  // another mode
    EXPECT_EQ(loop.PassesToNextFrame(engine, padlight::kSequence, 1), 1);
    // One present layer among four is enough to force a pass every time.
    std::vector<LightInfoRecord> layers(4);
    layers[2].Present = 1;
    engine.SetLayers(layers);
    EXPECT_EQ(loop.PassesToNextFrame(engine, padlight::kStatic, 1), 1);
}

TEST_F(PadLightTest, StepModesWithoutStepsGoDark)
{
    // Modes 5 and 9 with no light steps loaded blank all 15 LEDs that were lit white.
    for (std::uint8_t mode : {5, 9}) {
        engine.FillLeds({255, 255, 255}, 255);
        loop.Pass(engine, mode, 0);
        EXPECT_EQ(Levels(), std::vector<int>(15, 0)) << int(mode);
    }
}

TEST_F(PadLightTest, ChaseIsSeededAndMovesAStepEveryTwoFrames)
{
    for (std::uint8_t mode : {padlight::kChase, padlight::kChasePairs}) {
        // Buffers and the chase counter are reset, so each mode starts unseeded.
        engine.ClearLightBuffers();
        engine.m_chaseCounter = 0;
        Setting(4, 4, 1, 0, 0, 0, 255);
        std::vector<int> heads;
        for (int frame = 0; frame < 7; ++frame) {
            // With direction 1 and the loop at speed 4, the chase seeds its flag on the first pass
            // and moves it one position every second pass. The expected lists give 0,0,1,1,2,2,3
            // for the chase and 0,0,7,7,6,6,5 for the pairs.
            loop.Pass(engine, mode, 4);
            heads.push_back(Head());
        }
        EXPECT_NE(Levels(), std::vector<int>(15, 0)) << int(mode);
        // Direction 1: the chase walks up the strip, the pairs inward from the far pair.
        const std::vector<int> expected = mode == padlight::kChase ? std::vector<int>{0, 0, 1, 1, 2, 2, 3}
                                                                   : std::vector<int>{0, 0, 7, 7, 6, 6, 5};
        EXPECT_EQ(heads, expected) << int(mode);
        loop.Pass(engine, padlight::kOff, 4);
    }
}

TEST_F(PadLightTest, ChaseKeepsFlagsItFinds)
{
    // A flag already set at 5 stops the pass from seeding position 0. The flag at 5 survives the
    // pass.
    engine.SetStripFlag(5, 1);
    loop.Pass(engine, padlight::kChase, 4);
    EXPECT_EQ(engine.StripFlag(0), 0);
    EXPECT_EQ(engine.StripFlag(5), 1);
}

// The headset runs the same pass with the shared engine's wave and leaves its chases unseeded.
TEST_F(PadLightTest, HeadsetPassUsesTheEngineWaveAndLeavesChasesDark)
{
    // A headset-kind loop run over the same engine.
    padlight::CPadLightLoop headset(padlight::CPadLightLoop::Kind::Headset);
    Setting(4, 4, 1, 1, 0, 0, 0);
    // A separate engine with the same setting renders RenderWave directly. The headset pass in
    // kWave must match it LED for LED.
    light::CLightEngine reference;
    reference.Resize(15);
    reference.SetLightSetting(engine.GetLightSetting());
    headset.Pass(engine, padlight::kWave, 4);
    reference.RenderWave();
    for (int i = 0; i < 15; ++i) EXPECT_EQ(engine.GetLedColor(i), reference.GetLedColor(i)) << i;

    for (std::uint8_t mode : {padlight::kChase, padlight::kChasePairs}) {
        // Four headset passes in each chase mode leave no flag and every LED dark.
        for (int frame = 0; frame < 4; ++frame) headset.Pass(engine, mode, 4);
        EXPECT_EQ(Head(), -1) << int(mode);
        EXPECT_EQ(Levels(), std::vector<int>(15, 0)) << int(mode);
    }
}

}  // namespace
