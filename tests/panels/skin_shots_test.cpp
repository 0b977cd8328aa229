// Renders a device bar and the profile panel from the shipped skin into PNGs beside the tests
// (panel_shots/), and checks a few pixels of them.
#include <memory>

#include "fake_page.h"
#include "panel_fixture.h"
#include "panels/DeviceOption.h"
#include "panels/DeviceProfile.h"
#include "platform/dui/UIHostOffscreen.h"

namespace {

// Each test renders from the shipped skin with English texts. The PNGs go into panel_shots under
// the working folder.
class SkinShots : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterPanelControls();
        CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
        CResourceManager::GetInstance()->LoadLanguage(L"lan_en.xml");
        std::filesystem::create_directories(kShots);
    }
    // Releasing the language keeps it from reaching later tests.
    void TearDown() override { CResourceManager::GetInstance()->Release(); }
    static constexpr const char* kShots = "panel_shots";
};

TEST_F(SkinShots, DeviceBar) {
    CPaintManagerUI pm;
    pm.Init(nullptr, L"bar");
    CDialogBuilder builder;
    CControlUI* root = builder.Create(
        L"<HorizontalLayout name=\"device_select_layout\" bkcolor=\"#FF1B1D21\" inset=\"8,4,8,4\"/>", nullptr,
        nullptr, &pm);
    pm.AttachDialog(root);
    CUIHostOffscreen host(pm, 520, 64);
    // One row per device: its kind and subkind, the name shown, whether it is selected, and
    // whether its synchro option is on.
    struct Row {
        int kind, subKind;
        const wchar_t* name;
        bool selected, synchro;
    } rows[] = {{2, 0, L"Mouse", true, false}, {1, 0, L"Keyboard", false, true},
                {3, 1, L"Mouse pad", false, false}, {7, 0, L"Headset", false, true}};
    std::vector<CDeviceOptionUI*> entries;
    for (const Row& r : rows) {
        CDialogBuilder b;
        // Each entry is built from the skin's layout file and then added to the bar.
        auto* entry = static_cast<CDeviceOptionUI*>(b.Create(L"XML/CustomControlXML/DeviceOption.xml", nullptr, nullptr, &pm));
        ASSERT_NE(entry, nullptr);
        static_cast<CContainerUI*>(root)->Add(entry);
        entry->ShowSynchroOption(true);
        entry->SetGroup(L"tab_header_device");
        entry->SetDeviceKind(r.kind, r.subKind);
        entry->SetNameText(r.name);
        entry->SetSynchroSelected(r.synchro);
        if (r.selected) entry->SetSelected(true);
        entries.push_back(entry);
    }
    host.Render();
    ASSERT_TRUE(host.WritePng((std::string(kShots) + "/device_bar.png").c_str()));
    // The selected entry's icon has its tinted tile; the next one does not.
    const RECT sel = entries[0]->FindSubControl(L"device_select")->GetPos();
    const RECT other = entries[1]->FindSubControl(L"device_select")->GetPos();
    // Samples three pixels in and 24 down from each device_select control's top-left. Only the
    // first entry is selected, so the two samples must differ.
    EXPECT_NE(host.GetPixel(sel.left + 3, sel.top + 24), host.GetPixel(other.left + 3, other.top + 24));
}

TEST_F(SkinShots, ProfilePanel) {
    // A fixed clock and an empty folder keep the panel's content the same on every run.
    paneltest::FixedClock clock;
    paneltest::Folder dir;
    CPaintManagerUI pm;
    pm.Init(nullptr, L"profiles");
    CControlUI* root = CreatePanelControl(L"DeviceProfileUI", &pm);
    ASSERT_NE(root, nullptr);
    pm.AttachDialog(root);
    CUIHostOffscreen host(pm, 800, 44);
    auto* panel = static_cast<CDeviceProfileUI*>(root);
    panel->SetDeviceKind(2);
    // The named profile file does not exist, so the list starts empty before NewProfile adds one.
    panel->SetPaths(dir.Dui(), dir.Dui("none.Json"));
    panel->LoadProfileList();
    panel->NewProfile();
    panel->SelectOpTab(2);
    host.Render();
    ASSERT_TRUE(host.WritePng((std::string(kShots) + "/profile_panel.png").c_str()));
    const RECT tab = panel->FindSubControl(L"key_Op_tab")->GetPos();
    // Expects one exact colour at the middle of key_Op_tab, two pixels below its top, after
    // SelectOpTab(2).
    EXPECT_EQ(host.GetPixel((tab.left + tab.right) / 2, tab.top + 2), 0xFF2F6FD6u);
}

}  // namespace
