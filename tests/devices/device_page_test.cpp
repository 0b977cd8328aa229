// The device page base: button binding, counts, function tabs, paths, the list loader, the
// lights-controlled command on the simulator's wire, frames on the buttons, and timer 1000 as
// the device-bar entry drives it.
#include <cairo.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>

#include "device_fixture.h"
#include "device_io/UserNotices.h"
#include "page_fixture.h"
#include "panels/DeviceKeyButton.h"
#include "platform/win32/trace.h"

namespace {

using devicetest::CommandReports;
using devicetest::FindPath;
using devicetest::ScratchDataHome;
using devicetest::Simulator;

// Counts frames and lets the tests reach the shared helpers.
class CountingPage : public CJunovaUSBDevice {
public:
    static CControlUI* CreateControl() { return new CountingPage; }
    LPCTSTR GetClass() const override { return L"CountingPage"; }
    // Counts each frame, whether a test calls it or the entry's timer does, then hands on to the
    // base so the light buttons still take the colours.
    void SendLedFrame() override
    {
        ++frames;
        CJunovaUSBDevice::SendLedFrame();
    }
    // Only counted: ExpectFramePump expects exactly one opening once the link timer has run for 50
    // ms.
    void OnDeviceOpened() override { ++opened; }
    // Returns the page's own data member, so the protected helpers made public below read and
    // write the same object the tests inspect.
    CBasicProfiledata* GetProfileData() override { return &data; }
    using CJunovaUSBDevice::ApplyProfilePaths;
    using CJunovaUSBDevice::CollectSetAsideDocuments;
    using CJunovaUSBDevice::LoadMacroAndLightListsFrom;
    using CJunovaUSBDevice::ReloadLightState;

    // A light thread as the page kinds run theirs.
    static unsigned __stdcall LightThread(void* raw)
    {
        // The page handed to CDeviceThread::Start comes back as pDevice and is cast back to this
        // class.
        auto* param = static_cast<DeviceThreadParam*>(raw);
        auto* page = static_cast<CountingPage*>(param->pDevice);
        // The loop lasts while DeviceThreadWait returns true, so Stop ends the thread between
        // passes.
        while (DeviceThreadWait(param)) {
            // A refused pass is counted and rendering is left out. The thread test shows a refusal
            // while the transport is held and while it is closed.
            if (!page->BeginLightPass(param)) {
                ++page->skipped;
                continue;
            }
            // Rendering comes before the key layers are applied, and passes counts only a pass
            // that finished both steps.
            page->RenderSpectrum();
            page->ApplyKeyLightLayers();
            ++page->passes;
        }
        return 0;
    }

    // These counters are atomic because the light thread raises passes and skipped while the UI
    // thread reads them in WaitUntil.
    std::atomic<int> frames{0};
    std::atomic<int> passes{0};
    std::atomic<int> skipped{0};
    int opened = 0;
    CBasicProfiledata data;
};

class PageTest : public devicetest::PageFixture<CJunovaUSBDevice> {};

TEST_F(PageTest, BindsKeyAndLightButtonsByNameAndUserData)
{
    // Builds 13 keys and 4 LEDs. LedCountClearsEvenWhenUnchanged relies on 4 being the LED count
    // when it sets 4 again.
    CJunovaUSBDevice* page = Build("TestDevicePage.xml", 13, 4);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->GetSelectPanel(), nullptr);
    const auto& keys = page->GetKeyButtons();
    const auto& lights = page->GetLightButtons();
    ASSERT_NE(keys[12], nullptr);
    EXPECT_EQ(keys[12]->GetName(), CDuiString(L"key_12"));
    EXPECT_EQ(lights[3], keys[12]);  // one button is key 12 and LED 3
    // These are a bound light button's state before any frame: white, full level and lit.
    EXPECT_EQ(lights[3]->GetLightColor(), 0xFFFFFFu);
    EXPECT_EQ(lights[3]->GetLightLevel(), 255);
    EXPECT_EQ(lights[3]->GetLit(), 1);
    ASSERT_NE(keys[5], nullptr);  // "KEY_5": the prefix is compared without case
    EXPECT_EQ(keys[2], nullptr);  // a plain button is not a key button
    EXPECT_EQ(lights[2], nullptr);
    // The key vector holds a slot for each of the 13 keys, and any index the layout does not bind
    // stays nullptr.
    for (int i : {3, 4, 6, 7, 8, 9, 10, 11}) EXPECT_EQ(keys[i], nullptr) << i;
}

TEST_F(PageTest, RegisteredUnderItsClassName)
{
    // The factory name keeps the leading C that GetClass leaves out.
    std::unique_ptr<CControlUI> made(CControlFactory::GetInstance()->CreateControl(L"CJunovaUSBDevice"));
    auto* page = dynamic_cast<CJunovaUSBDevice*>(made.get());
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(page->GetClass(), L"JunovaUSBDevice");
    // A fresh page has no list index, function page 1, and its lights, hover and wireless flags at
    // 1.
    EXPECT_EQ(page->GetListIndex(), -1);
    EXPECT_EQ(page->GetFunctionPage(), 1);
    EXPECT_EQ(page->IsLightsEnabled(), 1);
    EXPECT_EQ(page->IsWindowHovered(), 1);
    EXPECT_EQ(page->IsWirelessLinkUp(), 1);
}

TEST_F(PageTest, KeyPastTheCountOrAnEmptyLayoutBindsNothing)
{
    // With only 11 keys, the layout's key_40 button must not be bound to any slot.
    CJunovaUSBDevice* page = Build("TestDevicePage.xml", 11, 4);
    ASSERT_NE(page, nullptr);
    for (auto* key : page->GetKeyButtons())
        if (key) {
            EXPECT_NE(key->GetName(), CDuiString(L"key_40"));
        }

    // An empty display name and a second InitPage leave no layout to bind. Both counts fall to 0,
    // both vectors empty, and GetLedColor(0) then yields 0.
    page->SetDisplayName(L"");
    page->InitPage();
    EXPECT_EQ(page->GetKeyCount(), 0);
    EXPECT_EQ(page->GetLedCount(), 0);
    EXPECT_TRUE(page->GetKeyButtons().empty());
    EXPECT_TRUE(page->GetLightButtons().empty());
    EXPECT_EQ(page->GetLedColor(0), 0u);
}

TEST_F(PageTest, LedCountClearsEvenWhenUnchanged)
{
    CJunovaUSBDevice* page = Build("TestDevicePage.xml", 13, 4);
    ASSERT_NE(page, nullptr);
    page->SetLedColor(2, 0x11223344);
    // Setting the LED count clears the colour list even when the count stays at 4.
    page->SetLedCount(4);
    EXPECT_EQ(page->GetLedColor(2), 0u);
    // Indices -1 and 4 fall outside the 4 LEDs and are ignored, so reading index 4 still gives 0.
    page->SetLedColor(-1, 1);
    page->SetLedColor(4, 1);
    EXPECT_EQ(page->GetLedColor(4), 0u);
}

TEST_F(PageTest, FunctionPageSelectsTheTabsByState)
{
    CJunovaUSBDevice* page = Build("TestDevicePage.xml", 13, 4);
    ASSERT_NE(page, nullptr);
    // Both tab layouts are found by name through the fixture's paint manager.
    auto* function = dynamic_cast<CTabLayoutUI*>(m_pm.FindControl(L"device_function_switch"));
    auto* key = dynamic_cast<CTabLayoutUI*>(m_pm.FindControl(L"device_key_function_switch"));
    ASSERT_TRUE(function && key);
    // -1: the key tab keeps what the row before left.
    const struct { int kind, state, function, key; } rows[] = {
        {3, 1, 0, 0}, {3, 2, 0, 1}, {3, 3, 1, 1}, {1, 4, 3, 1}, {2, 4, 3, 1}, {3, 4, 0, 2},
        {7, 5, 2, 2}, {3, 6, 0, 1}, {3, 7, 0, 2}, {3, 8, 1, 2}, {3, 9, 4, 2}, {3, 0, 0, 0},
        {3, 42, 0, 0},
    };
    for (const auto& r : rows) {
        // The kind is set before the state because the tabs depend on both. State 4 selects
        // function tab 3 and key tab 1 for kinds 1 and 2, but function tab 0 and key tab 2 for
        // kind 3.
        page->SetDeviceKind(r.kind, 0);
        page->SetFunctionPage(r.state);
        // Every state is stored as given, including 0 and 42, and both of those select tab 0 on
        // both layouts.
        EXPECT_EQ(page->GetFunctionPage(), r.state);
        EXPECT_EQ(function->GetCurSel(), r.function) << "state " << r.state << " kind " << r.kind;
        EXPECT_EQ(key->GetCurSel(), r.key) << "state " << r.state << " kind " << r.kind;
    }
}

TEST_F(PageTest, SendLedFrameShowsTheListOnVisibleButtons)
{
    CJunovaUSBDevice* page = Build("TestDevicePage.xml", 13, 4);
    ASSERT_NE(page, nullptr);
    auto* lit = page->GetLightButtons()[3];
    // Button 1 is expected to keep its colour through the frame, as a button the page does not
    // show.
    auto* hidden = page->GetLightButtons()[1];
    ASSERT_TRUE(lit && hidden);
    const DWORD hiddenBefore = hidden->GetLightColor();
    page->SetLedColor(3, light::PackLedColor({0x11, 0x22, 0x33, 0x80}));
    page->SetLedColor(1, light::PackLedColor({0x11, 0x22, 0x33, 0x80}));

    // With lights off, a frame leaves the bound white at full level, even though LED 3 now holds a
    // colour.
    page->SetLightsEnabled(0);
    page->SendLedFrame();
    EXPECT_EQ(lit->GetLightColor(), 0xFFFFFFu);
    EXPECT_EQ(lit->GetLightLevel(), 255);

    page->SetLightsEnabled(1);
    page->SendLedFrame();
    EXPECT_EQ(lit->GetLightColor(), 0x223311u);  // red, blue, green from the lowest byte
    EXPECT_EQ(lit->GetLightLevel(), 0x80);
    EXPECT_EQ(lit->GetLit(), 1);
    // The hidden button's LED was set too, yet its colour is untouched.
    EXPECT_EQ(hidden->GetLightColor(), hiddenBefore);
}

TEST_F(PageTest, FramesTintTheLightButtonsOnScreen)
{
    ScratchDataHome scratch;  // a folder for the light image
    const std::filesystem::path image = scratch.Root() / "light.png";
    // A plain white 20x20 PNG serves as the light image, so the pixel at a button's centre is the
    // LED colour itself.
    cairo_surface_t* white = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 20);
    cairo_t* cr = cairo_create(white);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(white, image.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(white);

    CJunovaUSBDevice* page = Build("TestDevicePage.xml", 13, 4);
    ASSERT_NE(page, nullptr);
    const std::wstring imagePath = image.wstring();
    for (auto* button : page->GetLightButtons())
        if (button) button->SetAttribute(L"lightimage", imagePath.c_str());
    // Full-level red goes to LED 3 and blue to LED 0. After Render, each button's centre pixel,
    // masked to RGB, must be exactly that colour.
    page->SetLedColor(3, light::PackLedColor({255, 0, 0, 255}));
    page->SetLedColor(0, light::PackLedColor({0, 0, 255, 255}));
    page->SendLedFrame();
    m_host->Render();
    // A screenshot is written only when the environment variable names a folder.
    if (const char* shots = std::getenv("CORVANE_SHOTS"))
        m_host->WritePng((std::string(shots) + "/device_page_frame.png").c_str());
    // Samples the offscreen host's pixel at the middle of the control's rectangle.
    auto centre = [&](CControlUI* c) {
        const RECT r = c->GetPos();
        return m_host->GetPixel((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    EXPECT_EQ(centre(page->GetLightButtons()[3]) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(centre(page->GetLightButtons()[0]) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(PageTest, PowerStateOnlyWithABatteryAndAudioLightWithoutAPanel)
{
    CJunovaUSBDevice* page = Build("TestDevicePage.xml", 13, 4);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetPowerState(), 0);
    // While the power level is 0, SetPowerState is ignored. After SetPowerLevel(1), the same call
    // sticks.
    page->SetPowerState(1);
    EXPECT_EQ(page->GetPowerState(), 0);
    page->SetPowerLevel(1);
    page->SetPowerState(1);
    EXPECT_EQ(page->GetPowerState(), 1);

    EXPECT_EQ(page->GetAudioLightSetting(0).AudioMode, 0);
    AudioLightSetting audio;
    audio.AudioMode = 2;
    audio.FgColorG = 7;
    // A stored audio setting is read back through GetAudioLightSetting(1) with its fields intact.
    page->SetAudioLightSetting(audio);
    EXPECT_EQ(page->GetAudioLightSetting(1).AudioMode, 2);
    EXPECT_EQ(page->GetAudioLightSetting(1).FgColorG, 7);
}

TEST_F(PageTest, DeviceRecordSetsKindAndSubKind)
{
    CJunovaUSBDevice* page = Build("TestDevicePage.xml", 13, 4);
    ASSERT_NE(page, nullptr);
    DeviceRecord record;
    record.DeviceKind = 3;
    record.SubKind = 255;
    // Kind and sub-kind are copied from the record to the page. SubKind 255 arrives unchanged, and
    // the record itself is kept as given.
    page->SetDeviceRecord(record);
    EXPECT_EQ(page->GetDeviceKind(), 3);
    EXPECT_EQ(page->GetSubKind(), 255);
    EXPECT_EQ(page->GetDeviceRecord().SubKind, 255);
}

TEST(PagePaths, UserFolderIsMadeUnderTheDataHome)
{
    ScratchDataHome home;
    CJunovaUSBDevice page;
    page.SetModelName(L"M1");
    const CDuiString folder = page.GetUserFolder();
    // The narrow path is widened char by char, which holds only for an ASCII scratch root.
    const std::string expected = home.Root().string() + "\\Dodaruvuri\\M1\\";
    EXPECT_EQ(folder, CDuiString(std::wstring(expected.begin(), expected.end()).c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(home.Root() / "Dodaruvuri" / "M1"));
    const std::wstring templatePath = page.GetDefaultProfilePath().GetData();
    // On failure only the length is streamed.
    EXPECT_TRUE(templatePath.ends_with(L"DefaultData\\M1.Json")) << templatePath.size();
    EXPECT_EQ(page.GetTemplatePath(), page.GetDefaultProfilePath());
}

TEST(PagePaths, AFolderThatCannotBeMadeIsTracedWithItsPath)
{
    ScratchDataHome home;
    // A plain file named Dodaruvuri stands where the folder must go, so creating the folder fails.
    // The test needs only a trace line that names the failed path.
    home.Write("Dodaruvuri", "a file in the way");
    trace::Capture capture;
    CJunovaUSBDevice page;
    page.SetModelName(L"M1");
    page.GetUserFolder();
    bool traced = false;
    for (const auto& line : capture.Lines())
        traced |= line.find(L"Dodaruvuri\\M1") != std::wstring::npos;
    EXPECT_TRUE(traced);
}

class ListPageTest : public devicetest::PageFixture<CountingPage> {
protected:
    void SetUp() override
    {
        devicetest::PageFixture<CountingPage>::SetUp();
        // Registers the factory function under L"CCountingPage", so the control factory can create
        // this class by that name.
        CControlFactory::GetInstance()->RegistControl(L"CCountingPage", &CountingPage::CreateControl);
    }
    // Each test gets its own scratch home, built with the fixture before SetUp runs.
    ScratchDataHome m_home;
};

TEST_F(ListPageTest, ListsComeFromTheModelsRow)
{
    CountingPage page;
    page.SetModelName(L"M2");
    page.SetConfigFileName(L"pelmo_light");
    // Light index 1 selects the second inner array of LightInfo, so the user light names become
    // {"mine"}, not {"x"}.
    page.SetDefaultLightIndex(1);
    m_home.Write("Dodaruvuri/M2/macro.config",
                 R"({"MacroInfo":[{"MacroName":"one","Guid":"a"},{"MacroName":"two","Guid":"b"}]})");
    m_home.Write("Dodaruvuri/M2/pelmo_light.config",
                 R"({"LightInfo":[[{"LightName":"x"}],[{"LightName":"mine"}]]})");
    // The macro names follow MacroInfo in file order, and the light list is read from the config
    // file named by SetConfigFileName.
    page.LoadMacroAndLightListsFrom(L"macro.config", &page.data);
    EXPECT_EQ(page.GetMacroNames(), (std::vector<CDuiString>{L"one", L"two"}));
    // Twelve light-mode entries come back, the first light_mode_wave, with effect code 1 at index
    // 1 and mode 0 shown.
    ASSERT_EQ(page.GetLightModeNames().size(), 12u);
    EXPECT_EQ(page.GetLightModeNames()[0], CDuiString(L"light_mode_wave"));
    EXPECT_EQ(page.GetEffectCodes()[1], 1u);
    EXPECT_EQ(page.GetLightModeShown()[0], 1);
    EXPECT_EQ(page.GetUserLightNames(), (std::vector<CDuiString>{L"mine"}));

    // A list that cannot be read keeps the names the page had and is kept aside; the user is told.
    m_home.Write("Dodaruvuri/M2/macro.config", "{ not json");
    // Drains earlier notices, so the comparison below sees only this load's.
    user_notices::Take();
    page.LoadMacroAndLightListsFrom(L"macro.config", &page.data);
    EXPECT_EQ(page.GetMacroNames().size(), 2u);
    // The unreadable file is moved aside whole to macro.config.unreadable-1, and the names from
    // the last good read stay.
    EXPECT_FALSE(std::filesystem::exists(m_home.Root() / "Dodaruvuri/M2/macro.config"));
    EXPECT_EQ(m_home.Read("Dodaruvuri/M2/macro.config.unreadable-1"), "{ not json");
    EXPECT_EQ(user_notices::Take(),
              (std::vector<UserNotice>{{L"file_kept_text", {(m_home.Root() / "Dodaruvuri/M2/macro.config").wstring(),
                                                            (m_home.Root() / "Dodaruvuri/M2/macro.config.unreadable-1").wstring()}}}));

    // A missing list empties the names.
    page.LoadMacroAndLightListsFrom(L"pelmo_macro.config", &page.data);
    // Unlike an unreadable file, a missing file empties the macro names.
    EXPECT_TRUE(page.GetMacroNames().empty());
}

TEST_F(ListPageTest, UnreadableProfileIsKeptAsideTracedAndTold)
{
    CountingPage page;
    page.SetModelName(L"M3");
    page.SetProfileFileName(L"p1");
    page.SetConfigFileName(L"pelmo_light");
    // The user path becomes the user folder, the profile name and ".Json".
    page.ApplyProfilePaths(page.data);
    const CDuiString expected = page.GetUserFolder() + L"p1.Json";
    EXPECT_EQ(page.data.GetUserPath(), expected);
    m_home.Write("Dodaruvuri/M3/p1.Json", "{ broken");
    user_notices::Take();
    trace::Capture capture;
    // LoadProfile sets the broken document aside. CollectSetAsideDocuments then turns it into
    // exactly one notice and a trace line with "kept as".
    page.data.LoadProfile(expected);
    page.CollectSetAsideDocuments(page.data);
    const std::vector<UserNotice> told = user_notices::Take();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].textId, L"file_kept_text");
    EXPECT_EQ(told[0].args, (std::vector<std::wstring>{(m_home.Root() / "Dodaruvuri/M3/p1.Json").wstring(),
                                                       (m_home.Root() / "Dodaruvuri/M3/p1.Json.unreadable-1").wstring()}));
    EXPECT_EQ(m_home.Read("Dodaruvuri/M3/p1.Json.unreadable-1"), "{ broken");
    bool traced = false;
    for (const auto& line : capture.Lines())
        traced |= line.find(L"p1.Json") != std::wstring::npos &&
                  line.find(L"kept as") != std::wstring::npos;
    EXPECT_TRUE(traced);
    // Collecting takes the set-aside documents, so none are left on the data afterwards.
    EXPECT_TRUE(page.data.TakeSetAsideDocuments().empty());
}

// The page opens a profile document only for an id that is a plain file name of its folder:
// any other leaves it without a document, so no earlier profile's nor an outside file stands in.
TEST_F(ListPageTest, ProfileIdsThatAreNoPlainFileNameOpenNoDocument)
{
    CountingPage page;
    page.SetModelName(L"M4");
    page.SetConfigFileName(L"pelmo_light");
    const CDuiString folder = page.GetUserFolder();
    m_home.Write("important.Json", "{\"mine\":1}");
    for (const wchar_t* id : {L"../../important", L"a/b", L"a\\b", L"..", L""}) {
        // A plain name is applied first in each round, so an empty path afterwards proves the bad
        // id cleared the earlier path rather than keeping it.
        page.SetProfileFileName(L"2026_03_04_05_06_07_001");
        page.ApplyProfilePaths(page.data);
        EXPECT_EQ(page.data.GetUserPath(), folder + L"2026_03_04_05_06_07_001.Json");
        page.SetProfileFileName(id);
        page.ApplyProfilePaths(page.data);
        // The user path is empty for a bad id, while the config path is still set to the model
        // folder.
        EXPECT_EQ(page.data.GetUserPath().Str(), L"") << id;
        EXPECT_EQ(page.data.GetConfigPath(), folder + L"pelmo_light.config") << id;
        page.data.LoadProfile(page.data.GetUserPath());
        // With no document opened, Save reports ENOENT and writes nothing.
        EXPECT_EQ(page.data.Save(), ENOENT) << id;
    }
    // A space does not stop a name being plain.
    page.SetProfileFileName(L"Plain name");
    page.ApplyProfilePaths(page.data);
    EXPECT_EQ(page.data.GetUserPath(), folder + L"Plain name.Json");
    std::vector<std::string> made;
    // Nothing may be created beyond the model folder. The file outside keeps its bytes, which
    // shows no load or save reached it.
    for (const auto& e : std::filesystem::recursive_directory_iterator(m_home.Root()))
        made.push_back(e.path().lexically_relative(m_home.Root()).string());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (std::vector<std::string>{"Dodaruvuri", "Dodaruvuri/M4", "important.Json"}));
    std::ifstream in(m_home.Root() / "important.Json", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{\"mine\":1}");
}

// The keyboard on its cable, its command transport opened as the main window binds it.
class WirePageTest : public devicetest::PageFixture<CountingPage> {
protected:
    void SetUp() override
    {
        devicetest::PageFixture<CountingPage>::SetUp();
        CControlFactory::GetInstance()->RegistControl(L"CCountingPage", &CountingPage::CreateControl);
    }
    void TearDown() override
    {
        // Clears the open flag and closes both channels before the simulated devices are
        // unplugged, then lets the base fixture tear down.
        if (m_page) {
            CHidTransport& t = m_page->GetCommandTransport();
            t.m_bOpen = FALSE;
            t.m_channelA.Close();
            t.m_channelB.Close();
        }
        // Only devices a test plugged have a nonzero id.
        for (sim::DeviceId id : {m_cable, m_receiver})
            if (id) Simulator().unplug(id);
        devicetest::PageFixture<CountingPage>::TearDown();
    }
    CountingPage* BuildCounting()
    {
        // The page is kept in m_page so TearDown can close its transport.
        m_page = Build("CountingPage.xml", 13, 4);
        return m_page;
    }
    void OpenKeyboard()
    {
        m_cable = Simulator().plug(sim::models::keyboardOnCable(sim::models::keyboardMemory()));
        CHidTransport& t = m_page->GetCommandTransport();
        // Channel A on the cable with protocol mode 1 is the setup that ExpectFramePump drives at
        // a 10 ms period.
        ASSERT_TRUE(t.m_channelA.Open(FindPath(m_cable, 1, 4).c_str(), TRUE, TRUE, TRUE, FALSE));
        t.SetProtocolMode(1);
        t.m_bOpen = TRUE;
    }
    void OpenMouseReceiver()
    {
        m_receiver = Simulator().plug(sim::models::mouseReceiver(sim::models::mouseMemory()));
        CHidTransport& t = m_page->GetCommandTransport();
        // Channel B through the receiver with protocol mode 2 is the setup that ExpectFramePump
        // drives at a 50 ms period.
        ASSERT_TRUE(t.m_channelB.Open(FindPath(m_receiver, 0, 5).c_str(), TRUE, TRUE, TRUE, FALSE));
        t.SetProtocolMode(2);
        t.m_bOpen = TRUE;
    }

    CountingPage* m_page = nullptr;
    sim::DeviceId m_cable = 0;
    sim::DeviceId m_receiver = 0;
};

TEST_F(WirePageTest, LightsEnabledSendsCommand1COnlyForTheKeyboardOnItsCable)
{
    ASSERT_NE(BuildCounting(), nullptr);
    OpenKeyboard();
    // Enabling lights for kinds 2, 3 and 7 puts nothing on the cable.
    for (const int kind : {2, 3, 7}) {
        m_page->SetDeviceKind(kind, 0);
        m_page->SetLightsEnabled(1);
    }
    EXPECT_TRUE(CommandReports(m_cable).empty());
    m_page->SetDeviceKind(1, 0);
    // Kind 1 with lights turned off still sends nothing.
    m_page->SetLightsEnabled(0);
    EXPECT_TRUE(CommandReports(m_cable).empty());
    // Enabling lights for kind 1 sends exactly one 64-byte report, all zero except its first four
    // bytes.
    m_page->SetLightsEnabled(1);
    sim::Bytes expected(64, 0);
    expected[0] = 0x04;
    expected[1] = 0x1C;
    expected[2] = 0x00;
    expected[3] = 0x1C;
    const auto sent = CommandReports(m_cable);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], expected);
}

// The entry's frame pump from the first opening: a frame every period while the LED list
// changes, a rest after a repeated frame (no timer runs), the next change ends the rest, and a
// closed connection ends the pump.
void ExpectFramePump(CountingPage* page, CDeviceOptionUI* entry, CUIHostOffscreen* host, int period)
{
    // After 50 ms the device has been opened once but no frame has gone out. The first frame comes
    // one period later.
    entry->StartLinkTimer();
    host->AdvanceTime(50);
    EXPECT_EQ(page->opened, 1);
    EXPECT_EQ(page->frames.load(), 0);
    host->AdvanceTime(static_cast<UINT>(period));
    EXPECT_EQ(page->frames.load(), 1);
    // One change per period for nine periods gives one frame each, 1 + 9 = 10.
    for (int n = 1; n <= 9; ++n) {
        page->SetLedColor(0, static_cast<std::uint32_t>(n));
        host->AdvanceTime(static_cast<UINT>(period));
    }
    EXPECT_EQ(page->frames.load(), 10);
    // The same frame once more, then nothing until the list changes.
    host->AdvanceTime(static_cast<UINT>(period * 20));
    EXPECT_EQ(page->frames.load(), 11);
    EXPECT_TRUE(entry->IsLedFrameResting());
    page->SetLedColor(1, 0x00FF00FFu);
    // A change ends the rest one full period later, not sooner: period - 1 ms gives no frame, and
    // the next 1 ms gives frame 12.
    host->AdvanceTime(static_cast<UINT>(period - 1));
    EXPECT_EQ(page->frames.load(), 11);
    host->AdvanceTime(1);
    EXPECT_EQ(page->frames.load(), 12);
    page->SetLedColor(1, 0x00FF0000u);
    host->AdvanceTime(static_cast<UINT>(period));
    EXPECT_EQ(page->frames.load(), 13);
    // Closed: the frame that finds the connection closed arms no other, and a change then
    // wakes nothing either.
    page->GetCommandTransport().m_bOpen = FALSE;
    host->AdvanceTime(static_cast<UINT>(period));
    // The count is taken after the frame that found the connection closed. A later change and 20
    // periods must leave it unchanged.
    const int last = page->frames.load();
    page->SetLedColor(2, 5);
    host->AdvanceTime(static_cast<UINT>(period * 20));
    EXPECT_EQ(page->frames.load(), last);
}

TEST_F(WirePageTest, EntryPumpsFramesEvery10MsOnTheCableFromTheFirstOpening)
{
    ASSERT_NE(BuildCounting(), nullptr);
    OpenKeyboard();
    ExpectFramePump(m_page, m_entry, m_host.get(), 10);
}

TEST_F(WirePageTest, EntryPumpsFramesEvery50MsThroughTheReceiver)
{
    ASSERT_NE(BuildCounting(), nullptr);
    OpenMouseReceiver();
    ExpectFramePump(m_page, m_entry, m_host.get(), 50);
}

// Frames that no light button shows do not wake the window for each change: the pump rests
// until the layout pass that shows the page again, which shows the latest frame at once.
TEST_F(WirePageTest, FramesNothingShowsWaitForTheLayoutThatShowsThem)
{
    ASSERT_NE(BuildCounting(), nullptr);
    OpenKeyboard();
    m_entry->StartLinkTimer();
    // 60 ms covers the 50 ms opening plus one 10 ms period, so exactly one frame has gone out.
    m_host->AdvanceTime(60);
    ASSERT_EQ(m_page->frames.load(), 1);
    m_page->SetVisible(false);
    m_host->Render();
    m_page->SetLedColor(0, 7);
    m_host->AdvanceTime(10);
    // The first change after hiding the page still yields a frame, and then the pump rests.
    EXPECT_EQ(m_page->frames.load(), 2);
    EXPECT_TRUE(m_entry->IsLedFrameResting());
    // Twelve changes while hidden send no frame.
    for (std::uint32_t n = 8; n < 20; ++n) {
        m_page->SetLedColor(0, n);
        m_host->AdvanceTime(10);
    }
    EXPECT_EQ(m_page->frames.load(), 2);
    m_page->SetVisible(true);
    m_host->Render();
    // The Render that shows the page again lets a frame out within 1 ms.
    m_host->AdvanceTime(1);
    EXPECT_EQ(m_page->frames.load(), 3);
    // Shown again: each change wakes the pump.
    m_host->AdvanceTime(10);
    m_page->SetLedColor(0, 1);
    m_host->AdvanceTime(10);
    EXPECT_EQ(m_page->frames.load(), 5);
}

template <typename F>
bool WaitUntil(F done)
{
    // Polls about every millisecond, up to 2000 times. The condition is checked once more at the
    // end, so one that turns true during the last sleep still passes.
    for (int i = 0; i < 2000 && !done(); ++i) ::usleep(1000);
    return done();
}

// Run under ThreadSanitizer too: the page's light thread renders while another thread writes
// LEDs and this (UI) thread shows frames, publishes settings and reloads layers.
TEST_F(WirePageTest, LightThreadHoldsAndIdlesBesideFramesAndSyncWrites)
{
    ASSERT_NE(BuildCounting(), nullptr);
    CHidTransport& transport = m_page->GetCommandTransport();
    // Only the open flag is set, with no channel opened, so BeginLightPass can let passes through.
    transport.m_bOpen = TRUE;
    trace::Capture capture;
    CDeviceThread thread(1000);
    ASSERT_TRUE(thread.Start(m_page, &CountingPage::LightThread));
    std::atomic<bool> done{false};
    // A second thread writes LEDs 0 to 3 in turn with rising values until done is set.
    std::thread sync([&] {
        for (std::uint32_t n = 0; !done; ++n) m_page->SetLedColor(static_cast<int>(n % 4), n);
    });
    // Meanwhile the UI thread makes 100 rounds: Light cycles 0 to 4, four default layers are set
    // and a frame is sent.
    for (int round = 0; round < 100; ++round) {
        PackedLightSetting setting;
        setting.info.Light = static_cast<std::uint8_t>(round % 5);
        m_page->SetLightInfo(setting);
        m_page->Light().SetLayers(std::vector<LightInfoRecord>(4, LightInfoRecord{}));
        m_page->SendLedFrame();
    }
    ASSERT_TRUE(WaitUntil([&] { return m_page->passes >= 3; }));

    // Held: passes are skipped, nothing is rendered.
    transport.m_bLightHold = TRUE;
    int skippedAt = m_page->skipped;
    // Passes and skips come from the same loop, so once skips have been seen no pass is in flight.
    // The pass count is read only after that, and must not move during two more skips.
    ASSERT_TRUE(WaitUntil([&] { return m_page->skipped >= skippedAt + 2; }));
    const int held = m_page->passes;
    skippedAt = m_page->skipped;
    ASSERT_TRUE(WaitUntil([&] { return m_page->skipped >= skippedAt + 2; }));
    EXPECT_EQ(m_page->passes.load(), held);
    transport.m_bLightHold = FALSE;

    // Closed: the thread idles in 100 ms waits, and a stop still ends it at once.
    transport.m_bOpen = FALSE;
    skippedAt = m_page->skipped;
    // With the transport closed, passes are refused and counted as skips.
    ASSERT_TRUE(WaitUntil([&] { return m_page->skipped > skippedAt; }));
    // The writer thread is stopped and joined before the light thread is stopped.
    done = true;
    sync.join();
    thread.Stop();
    // No trace line may be kThreadExitTimedOut, which shows Stop ended the thread without timing
    // out.
    for (const auto& line : capture.Lines()) EXPECT_NE(line, kThreadExitTimedOut);
}

}  // namespace
