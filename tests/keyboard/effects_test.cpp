// The keyboard's software effects on a light engine of 170 LEDs, with a fixed random source.
#include <gtest/gtest.h>

#include <deque>

#include "device_io/JsonFileHelper.h"
#include "device_io/KeyboardProfiledata.h"
#include "devices/JunovaUSBDevice.h"
#include "devices/keyboard/KeyboardEffects.h"
#include "platform/dui/UIResourceManager.h"
#include "sim/models/Models.h"

using keyboard::CKeyboardEffects;
using light::ColorWheel;
using light::Rgb;

namespace {

// Each test gets a light engine sized to kLedCount LEDs, a base light setting and a
// CKeyboardEffects whose random numbers come from the m_rand queue, so every random pick an effect
// makes is fixed by the test.
class KeyboardEffectsTest : public ::testing::Test {
protected:
    // The engine is resized before the first Set, so the setting and every later render work on
    // kLedCount LEDs.
    void SetUp() override
    {
        m_engine.Resize(keyboard::kLedCount);
        Set([](LightInfoRecord&) {});
        // The source captures this and pops m_rand from the front; once the queue is empty it
        // returns 0, so a test that queues fewer values than the effect draws gets zeros for the
        // rest.
        m_effects.SetRandomSource([this] {
            if (m_rand.empty())
                return std::uint32_t{0};
            const std::uint32_t v = m_rand.front();
            m_rand.pop_front();
            return v;
        });
    }
    // Full brightness, forward, seven colours unless changed.
    template <typename F>
    void Set(F change)
    {
        // Value-initialised, so every field not set here starts at zero (SelectItem and
        // ZZCCLedMode among them) unless the change sets it.
        PackedLightSetting s{};
        s.info.Light = 4;
        s.info.Fx = 1;
        s.info.MultiColor = 1;
        s.info.Red = 10;
        s.info.Green = 20;
        s.info.Blue = 30;
        // The change runs after the defaults, so it overrides them field by field.
        change(s.info);
        // Each call hands the engine a whole new setting, so nothing from an earlier Set carries
        // over: each call starts again from these defaults.
        m_engine.SetLightSetting(s);
    }
    // Only the three channels are compared; the LED's level is read separately by LedLevel.
    Rgb Colour(int led) const
    {
        const LedColor c = m_engine.GetLed(led);
        return {c.red, c.green, c.blue};
    }
    // LedLevel is the level stored with the LED's colour, while KeyLevel is the engine's separate
    // per-key level that the reactive, audio, running-light and sparkle tests read.
    int LedLevel(int led) const { return m_engine.GetLed(led).level; }
    int KeyLevel(int led) const { return m_engine.KeyLevel(led); }

    // Declared before m_effects, so the engine exists when m_effects is built with a reference to
    // it.
    light::CLightEngine m_engine;
    std::deque<std::uint32_t> m_rand;
    // The device key of LED j is j.
    CKeyboardEffects m_effects{m_engine, [](int led) { return static_cast<std::uint8_t>(led); }};
};

}  // namespace

// One render of effect 1 from phase 0 moves the phase to 1; the expected wheel entries 2, 9 and 16
// lie 7 apart, LEDs paired under one entry share it, and each is at level 255.
TEST_F(KeyboardEffectsTest, ColumnWaveStepsSevenColumnsApart)
{
    m_effects.Render(1);
    EXPECT_EQ(m_effects.Phase(), 1);
    for (auto [led, k] : {std::pair{120, 2}, {124, 2}, {21, 9}, {105, 9}, {0, 16}, {106, 16}}) {
        EXPECT_EQ(Colour(led), ColorWheel[k]) << led;
        EXPECT_EQ(LedLevel(led), 255);
    }
    // Backward from 0 wraps to the end of the period: 192 with seven colours, 96 without.
    for (auto [multi, last] : {std::pair{1, 191}, {0, 95}}) {
        // The structured binding is copied into the capture because C++17 lambdas cannot capture a
        // structured binding directly.
        Set([multi = multi](LightInfoRecord& i) { i.Fx = 0; i.MultiColor = static_cast<BYTE>(multi); });
        // With Fx 0 the step goes backward, so one render from 0 lands on the last phase of the
        // period.
        m_effects.SetPhase(0);
        m_effects.Render(1);
        EXPECT_EQ(m_effects.Phase(), last);
    }
}

// Effect 6 gives LED 51 and LEDs 118, 119 and 41 fixed wheel entries; effect 17 picks its colour
// by ZZCCLedMode, where modes 1 to 3 give fixed colours and both 0 and the out-of-range 9 give
// ColorWheel[174], checked at the first and the last LED.
TEST_F(KeyboardEffectsTest, SteadyColoursOfStaticAndZzcc)
{
    m_effects.Render(6);
    EXPECT_EQ(Colour(51), ColorWheel[138]);
    for (int led : {118, 119, 41})
        EXPECT_EQ(Colour(led), ColorWheel[6]) << led;

    struct Case {
        int mode;
        Rgb colour;
    };
    for (const Case& c : {Case{1, {255, 176, 0}}, Case{2, {0, 255, 18}}, Case{3, {0, 255, 255}}, Case{0, ColorWheel[174]},
                          Case{9, ColorWheel[174]}}) {
        Set([&](LightInfoRecord& i) { i.ZZCCLedMode = static_cast<BYTE>(c.mode); });
        m_effects.Render(17);
        EXPECT_EQ(Colour(0), c.colour) << c.mode;
        EXPECT_EQ(Colour(169), c.colour) << c.mode;
    }
}

// With SelectItem 25 a press (action 1) of LED 51 sets it to 255 and its neighbours to 150, 90 or
// 60 by position, while LED 54 stays at 0.
TEST_F(KeyboardEffectsTest, KeyPressLightsTheNeighbourhoodAndReleaseKeepsWhatAHeldKeyNeeds)
{
    Set([](LightInfoRecord& i) { i.SelectItem = 25; });
    m_effects.OnKeyEvent(51, 1);
    EXPECT_EQ(KeyLevel(51), 255);
    for (int led : {30, 72, 50, 52})
        EXPECT_EQ(KeyLevel(led), 150) << led;
    for (int led : {7, 92, 29, 71, 31, 73})
        EXPECT_EQ(KeyLevel(led), 90) << led;
    for (int led : {49, 53})
        EXPECT_EQ(KeyLevel(led), 60) << led;
    EXPECT_EQ(KeyLevel(54), 0);

    // A second held key next to it: releasing the first leaves the shared neighbours alone.
    m_effects.OnKeyEvent(52, 1);
    // Action 2 releases 51; because 52 is held next to it, 51 keeps fade state 1, and only
    // neighbours that 52 does not share lose 51's contribution.
    m_effects.OnKeyEvent(51, 2);
    EXPECT_EQ(m_effects.FadeState(51), 1) << "next to the held key 52";
    EXPECT_EQ(KeyLevel(31), 240) << "shared neighbour (90 + 150), untouched";
    EXPECT_EQ(m_effects.FadeState(31), 1);
    EXPECT_EQ(KeyLevel(49), 0) << "60 - 90, not below 0";
    EXPECT_EQ(m_effects.FadeState(49), 2);

    // Keys in row 0 have nothing above; other actions and unmapped keys do nothing.
    m_effects.OnKeyEvent(0, 1);
    EXPECT_EQ(KeyLevel(0), 255);
    m_effects.OnKeyEvent(5, 3);
    EXPECT_EQ(KeyLevel(5), 0);
    m_effects.OnKeyEvent(200, 1);
}

// With SelectItem 8 a press writes 0x04 at position 10 of all four planes; with SelectItem 29 the
// same press leaves plane 0 clear.
TEST_F(KeyboardEffectsTest, KeysReachOnlyTheReactiveEffects)
{
    Set([](LightInfoRecord& i) { i.SelectItem = 8; });
    m_effects.OnKeyEvent(51, 1);
    for (int plane = 0; plane < 4; ++plane)
        EXPECT_EQ(m_effects.Plane(plane, 10), 0x04) << plane;
    // Clears the planes from the first press, so the second check sees only the second press.
    m_effects.ResetEffectState();
    Set([](LightInfoRecord& i) { i.SelectItem = 29; });
    m_effects.OnKeyEvent(51, 1);
    EXPECT_EQ(m_effects.Plane(0, 10), 0);
}

TEST_F(KeyboardEffectsTest, AudioColumnsRiseWithTheLevel)
{
    AudioLightSetting audio{};
    audio.AudioMode = 0;
    audio.FgColorR = 200;
    audio.BkColorB = 50;
    // Foreground red 200 and background blue 50; the other channels stay zero from
    // value-initialisation.
    m_effects.SetAudioSetting(audio);
    Set([](LightInfoRecord& i) { i.SelectItem = 29; });
    // Twenty-five bands; band 1 at 2000 and band 2 at 5000 both reach full height, lighting LEDs
    // such as 22 and 106 as well as column 1.
    std::int32_t levels[25] = {};
    levels[1] = 2000;   // column 1: LEDs 21, 42, 63, 84, 105 in rows 1 to 5
    levels[2] = 5000;   // clamped to 2000
    m_effects.SetAudioSpectrum(levels, 25);
    m_effects.Render(29);
    for (int led : {21, 42, 63, 84, 105, 22, 106}) {
        EXPECT_EQ(KeyLevel(led), 255) << led;
        EXPECT_EQ(Colour(led), (Rgb{200, 0, 0})) << led;
    }
    // Column 2's top row decays first; silent columns show the background.
    EXPECT_EQ(Colour(0), (Rgb{0, 0, 50}));
    EXPECT_EQ(Colour(23), (Rgb{0, 0, 50}));
    // The levels were taken: the next frame starts falling.
    m_effects.Render(29);
    EXPECT_LT(KeyLevel(21), 255);
    EXPECT_EQ(KeyLevel(105), 255) << "the bottom waits for the cell above";
}

// The other bar layouts of the audio effect, one frame each from fresh state; foreground red,
// background blue, so a cell reads as lit (red at full), fading (red, dimmer) or dark (blue).
TEST_F(KeyboardEffectsTest, AudioBarLayouts)
{
    // Each frame resets effect state and reapplies the audio and light settings before one
    // spectrum and one render, so no layout sees another's fading cells.
    const auto frame = [&](int mode, std::initializer_list<std::pair<int, int>> bands) {
        m_effects.ResetEffectState();
        AudioLightSetting audio{};
        audio.AudioMode = static_cast<BYTE>(mode);
        audio.FgColorR = 200;
        audio.BkColorB = 50;
        m_effects.SetAudioSetting(audio);
        Set([](LightInfoRecord& i) { i.SelectItem = 29; });
        std::int32_t levels[25] = {};
        for (auto [band, level] : bands)
            levels[band] = level;
        m_effects.SetAudioSpectrum(levels, 25);
        m_effects.Render(29);
    };
    const Rgb lit{200, 0, 0};
    const Rgb dark{0, 0, 50};
    {
        SCOPED_TRACE("split columns: at the loudest the bars reach from the middle to columns 2 and 19");
        // All 25 bands at the 2000 maximum.
        std::initializer_list<std::pair<int, int>> all = {
            {0, 2000}, {1, 2000}, {2, 2000}, {3, 2000}, {4, 2000}, {5, 2000}, {6, 2000}, {7, 2000}, {8, 2000},
            {9, 2000}, {10, 2000}, {11, 2000}, {12, 2000}, {13, 2000}, {14, 2000}, {15, 2000}, {16, 2000},
            {17, 2000}, {18, 2000}, {19, 2000}, {20, 2000}, {21, 2000}, {22, 2000}, {23, 2000}, {24, 2000}};
        frame(1, all);
        for (int led : {22, 5, 6, 38})  // row 1 columns 2 and 8, row 0 column 9, row 1 column 19
            EXPECT_EQ(Colour(led), lit) << led;
        for (int led : {21, 39, 41})  // row 1 columns 1, 20 and 22
            EXPECT_EQ(Colour(led), dark) << led;
    }
    {
        SCOPED_TRACE("peaks: a mid level peaks at the bottom row and holds it");
        // Mode 4 at 500: after one frame the bottom cell 105 is full and the cell above it, 84, is
        // dark.
        frame(4, {{0, 500}, {1, 500}, {2, 500}, {3, 500}, {4, 500}, {5, 500}, {6, 500}, {7, 500}, {8, 500},
                  {9, 500}, {10, 500}, {11, 500}, {12, 500}, {13, 500}, {14, 500}, {15, 500}, {16, 500},
                  {17, 500}, {18, 500}, {19, 500}, {20, 500}, {21, 500}, {22, 500}, {23, 500}, {24, 500}});
        EXPECT_EQ(KeyLevel(105), 255);
        EXPECT_EQ(KeyLevel(84), 0);
        // The same level again cannot re-peak 105 until it has faded: it drops below 255 but stays
        // at least 10.
        std::int32_t again[25];
        std::fill(std::begin(again), std::end(again), 500);
        m_effects.SetAudioSpectrum(again, 25);
        m_effects.Render(29);
        EXPECT_LT(KeyLevel(105), 255) << "blocked until it has faded";
        EXPECT_GE(KeyLevel(105), 10);
    }
    {
        SCOPED_TRACE("row bars: row 0 shows bands 17-23; a loud group fills it however many bands it sums");
        // Mode 5 with only bands 17 to 23 loud.
        frame(5, {{17, 2000}, {18, 2000}, {19, 2000}, {20, 2000}, {21, 2000}, {22, 2000}, {23, 2000}});
        EXPECT_EQ(Colour(0), lit);
        EXPECT_EQ(Colour(15), lit) << "column 18";
        EXPECT_EQ(Colour(106), dark) << "row 5 is silent";
    }
    {
        SCOPED_TRACE("split rows: row 0 fills from the right with bands 0-1; silent row 1 stays dark");
        // Mode 6 with only bands 0 and 1 loud.
        frame(6, {{0, 2000}, {1, 2000}});
        EXPECT_EQ(Colour(15), lit) << "column 18";
        EXPECT_EQ(Colour(0), dark) << "column 2: past the bar";
        EXPECT_EQ(Colour(120), dark) << "column 0 of row 1";
    }
}

// Effect 21 running backward with one colour: the first render from phase 0 wraps to 170
// (kLedCount) and leaves LED 0 dark; the second reaches 169 and shows LED 0 decayed, in the
// setting's own red 10, green 20, blue 30.
TEST_F(KeyboardEffectsTest, RunningLightBackwardWrapsToTheEndOfThePath)
{
    Set([](LightInfoRecord& i) { i.Fx = 0; i.MultiColor = 0; });
    m_effects.Render(21);
    EXPECT_EQ(m_effects.Phase(), 170);
    EXPECT_EQ(KeyLevel(0), 0);
    m_effects.Render(21);
    EXPECT_EQ(m_effects.Phase(), 169);
    EXPECT_EQ(KeyLevel(0), 214) << "254 less one decay step of 40";
    EXPECT_EQ(Colour(0), (Rgb{10, 20, 30}));
}

TEST_F(KeyboardEffectsTest, SparklePicksOfTheLastFourLightNothing)
{
    // A first queue of values at 100 or above lights nothing on any key.
    m_rand = {100, 101, 102, 103, 100, 103};
    m_effects.Render(10);
    // ASSERT stops at the first lit LED instead of reporting up to 170 failures.
    for (int led = 0; led < keyboard::kLedCount; ++led)
        ASSERT_EQ(KeyLevel(led), 0) << led;
    // The second queue begins 0 and 64; LED 15 is lit with hue 64.
    m_rand = {0, 64, 100, 100, 100, 100, 100};
    m_effects.Render(10);
    EXPECT_EQ(KeyLevel(15), 215) << "the first sparkle LED, lit and decayed once";
    EXPECT_EQ(m_effects.Hue(15), 64);
}

TEST_F(KeyboardEffectsTest, StartActionsAndReset)
{
    // StartEffect 1 seeds the hues, StartEffect 22 sets plane 3 position 1, StartEffect 16 seeds
    // key levels; ResetEffectState then clears all three.
    m_effects.StartEffect(1);
    EXPECT_EQ(m_effects.Hue(0), 33);
    EXPECT_EQ(m_effects.Hue(5), 6) << "165 + 33 - 192";
    m_effects.StartEffect(22);
    EXPECT_EQ(m_effects.Plane(3, 1), 0x01);
    m_effects.StartEffect(16);
    EXPECT_EQ(KeyLevel(105), 72) << "column 0, row 6: entry 6, column 1's first";
    EXPECT_EQ(KeyLevel(0), 100) << "column 2, row 1";
    m_effects.ResetEffectState();
    EXPECT_EQ(m_effects.Hue(0), 0);
    EXPECT_EQ(KeyLevel(105), 0);
    EXPECT_EQ(m_effects.Plane(3, 1), 0);
}

TEST_F(KeyboardEffectsTest, ExternalColourTakesAtMostSixValuesAndKeepsTheRest)
{
    // Eight values are given; effect 30 colours every LED from the first three, checked at LEDs 0
    // and 169.
    const std::int32_t values[8] = {0x11, 0x22, 0x33, 4, 5, 6, 7, 8};
    m_effects.SetAudioValues(values, 8);
    m_effects.Render(30);
    EXPECT_EQ(Colour(0), (Rgb{0x11, 0x22, 0x33}));
    EXPECT_EQ(Colour(169), (Rgb{0x11, 0x22, 0x33}));
    // A shorter list replaces only what it holds.
    const std::int32_t red[1] = {0x80};
    // One value replaces only red, and a null list with count 6 changes nothing, so green and blue
    // keep 0x22 and 0x33.
    m_effects.SetAudioValues(red, 1);
    m_effects.SetAudioValues(nullptr, 6);
    m_effects.Render(30);
    EXPECT_EQ(Colour(5), (Rgb{0x80, 0x22, 0x33}));
}

// Ticks come from EffectInterval(effect, speed): effect 2 runs from 12 ticks at speed 0 down to 0
// at speeds 3 and 4, effect 29 stays at 2 at both speeds, and effects 0, 19 and 31 give 0 ticks
// and a row of -1.
TEST(KeyboardEffectIntervals, ThresholdsByEffectAndSpeed)
{
    struct Case {
        int effect;
        int speed;
        int ticks;
    };
    for (const Case& c : {Case{2, 0, 12}, Case{2, 3, 0}, Case{2, 4, 0}, Case{1, 0, 8}, Case{1, 4, 0}, Case{29, 0, 2},
                          Case{29, 4, 2}, Case{17, 0, 3}, Case{17, 4, 0}, Case{26, 0, 8}, Case{0, 0, 0}, Case{19, 2, 0},
                          Case{31, 0, 0}}) {
        EXPECT_EQ(keyboard::EffectInterval(c.effect, c.speed), c.ticks) << c.effect << " at speed " << c.speed;
    }
    for (int effect : {0, 19, 31})
        EXPECT_EQ(keyboard::EffectIntervalRow(effect), -1);
}

TEST_F(KeyboardEffectsTest, LoudSoundSeedsTheRippleAtTheCentreKey)
{
    AudioLightSetting audio{};
    // Audio mode 2 with the light setting on effect 29; each loud spectrum call adds to a total
    // that seeds the ripple.
    audio.AudioMode = 2;
    m_effects.SetAudioSetting(audio);
    Set([](LightInfoRecord& i) { i.SelectItem = 29; });
    std::int32_t loud[25];
    std::fill(std::begin(loud), std::end(loud), 100000);  // clamped to 2000: a step of 25
    m_effects.SetAudioSpectrum(loud, 25);
    m_effects.SetAudioSpectrum(loud, 25);
    EXPECT_EQ(m_effects.Plane(0, 10), 0) << "50 so far";
    // The third call reaches the threshold and writes 0x04 at position 10 on all four planes.
    m_effects.SetAudioSpectrum(loud, 40);  // only 25 levels are taken
    for (int plane = 0; plane < 4; ++plane)
        EXPECT_EQ(m_effects.Plane(plane, 10), 0x04) << "LED 51: column 10, row 2";
    // Silence adds nothing.
    m_effects.ResetEffectState();
    const std::int32_t quiet[25] = {};
    // Ten silent calls after a reset leave plane 0 clear.
    for (int i = 0; i < 10; ++i)
        m_effects.SetAudioSpectrum(quiet, 25);
    EXPECT_EQ(m_effects.Plane(0, 10), 0);
}

// The shipped light-mode row of the keyboard (row 0 of "default_light.json") and its template:
// the light-mode index is the effect number the renderers take, so every effect needs its row
// entry, with a code the keyboard knows and a name the language has.
TEST(KeyboardShippedData, LightRowNamesEveryEffectAndTheTemplateUsesIt)
{
    JsonFileHelper files;
    // Row 0 of the shipped light modes must list 31 entries, each with a code the firmware model
    // knows, a shown flag of 1 and a name that resolves to non-empty English text.
    const Json::Value lights = files.LoadJsonFile(Utf8ToDuiString(std::string(CORVANE_TEMPLATES) + "/default_light.json"));
    std::vector<CDuiString> names;
    std::vector<int> shown;
    std::vector<std::uint32_t> codes;
    ASSERT_TRUE(page_lists::ReadLightModes(lights, 0, names, shown, codes));
    // The resource path and the language file are set before GetText, which looks names up through
    // the resource manager.
    CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
    CResourceManager::GetInstance()->LoadLanguage(L"lan_en.xml");
    ASSERT_EQ(codes.size(), 31u) << "effects 0 to 30";
    for (std::size_t effect = 0; effect < codes.size(); ++effect) {
        SCOPED_TRACE(effect);
        EXPECT_TRUE(sim::models::KeyboardFirmware::knowsEffect(static_cast<std::uint8_t>(codes[effect])));
        EXPECT_EQ(shown[effect], 1);
        const LPCTSTR text = CResourceManager::GetInstance()->GetText(names[effect].GetData());
        // Checks both a null and an empty text.
        EXPECT_TRUE(text && *text) << WideToUtf8(names[effect].GetData());
    }

    CKeyboardProfiledata profile;
    // The shipped keyboard template is used as both default and profile; its SelectItem must index
    // the light row, AudioMode must be at most 6, it must hold 170 key assignments and its
    // selected custom group must exist in the array.
    profile.SetDefaultPath(Utf8ToDuiString(std::string(CORVANE_TEMPLATES) + "/keyboard.Json"));
    profile.LoadProfile(Utf8ToDuiString(std::string(CORVANE_TEMPLATES) + "/keyboard.Json"));
    EXPECT_LT(profile.GetLightInfo().SelectItem, codes.size());
    EXPECT_LE(profile.GetAudioLightInfo().AudioMode, 6);
    EXPECT_EQ(profile.GetKeyAssignments().size(), 170u);
    const int group = profile.GetCustomLightModeGroupIndex();
    EXPECT_GE(group, 0);
    const Json::Value current = profile.GetCurrentProfile();
    const Json::Value& groups = current["CustomLightMode"]["LightColorInfo"];
    ASSERT_TRUE(groups.isArray());
    EXPECT_LT(group, static_cast<int>(groups.size())) << "the selected custom group exists";
}
