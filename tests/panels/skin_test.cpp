// The shipped skin holds every control the panels look up by name and an English text for every
// text id they show; each panel layout builds.
#include <pugixml.hpp>

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "panel_fixture.h"
#include "platform/dui/UIHostOffscreen.h"

namespace {

// Narrows the wide skin path one character at a time, keeping only the low byte of each, so the
// path must be ASCII.
const std::string kSkin = [] {
    const std::wstring w = CORVANE_SKIN_DIR;
    return std::string(w.begin(), w.end());
}();

// Collects the id of each Text under Language in lan_en.xml and returns the set for lookups. An id
// seen twice, or a Text with an empty value, fails the test.
std::set<std::string> EnglishIds() {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file((kSkin + "lan_en.xml").c_str()));
    std::set<std::string> ids;
    for (pugi::xml_node t : doc.child("Language").children("Text")) {
        EXPECT_TRUE(ids.insert(t.attribute("id").value()).second) << "twice: " << t.attribute("id").value();
        EXPECT_FALSE(std::string(t.attribute("value").value()).empty()) << t.attribute("id").value();
    }
    return ids;
}

// A layout file, relative to the skin folder, and the names of controls the panels find in it.
struct Layout {
    const char* file;
    std::vector<const wchar_t*> names;
};

// An empty names list, as for ComboEditElementItem, only checks that the layout builds.
const Layout kLayouts[] = {
    {"XML/CustomControlXML/DeviceOption.xml", {L"device_select", L"synchro_device_select", L"device_select_name"}},
    {"XML/CustomControlXML/DeviceProfile.xml",
     {L"DeviceProfileItem", L"device_profile_combo", L"device_profile_name_edit", L"profile_menu_layout",
      L"deng_Op_tab", L"key_Op_tab", L"macro_Op_tab", L"system_Op_tab", L"cursor_Op_tab", L"6533_voice_Op_tab",
      L"magic_Op_tab", L"Virtual7.1_Op_tab", L"screen_Op_tab", L"device_add_btn", L"device_sub_btn",
      L"device_copy_btn", L"device_import_btn", L"device_export_btn", L"device_reset_btn",
      L"device_profile_edit_save_btn", L"profile_fun_spread_btn", L"deviceprofile_setfocus_test_btn"}},
    {"XML/CustomControlXML/MpDevicePower.xml",
     {L"device_power_value", L"device_wuxian_logo", L"device_wuxian_logo_text", L"device_Power_progress",
      L"device_power_status", L"device_powering_status", L"device_powering_status_text", L"device_phone_type",
      L"device_power_Layout", L"device_power_value_0", L"device_power_value_1", L"device_power_value_2",
      L"device_power_value_3", L"device_power_value_4"}},
    {"XML/CustomControlXML/ComboEditElementItem.xml", {}},
    {"XML/CustomControlXML/CustomControlGallery.xml",
     {L"gallery_select_panel", L"key_1", L"gallery_circle", L"gallery_hand", L"gallery_hand_select",
      L"gallery_record", L"gallery_chart", L"gallery_wnd", L"gallery_audio"}},
};

TEST(PanelSkin, LayoutsBuildWithTheirNamedControls) {
    RegisterPanelControls();
    CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
    for (const Layout& l : kLayouts) {
        // A new paint manager per layout, so names found in one layout cannot satisfy another.
        CPaintManagerUI pm;
        pm.Init(nullptr, L"skin");
        CDialogBuilder builder;
        // Widened byte by byte, which holds because the file names are ASCII.
        const std::wstring file(l.file, l.file + std::strlen(l.file));
        CControlUI* root = builder.Create(file.c_str(), nullptr, nullptr, &pm);
        ASSERT_NE(root, nullptr) << l.file << ": " << CDuiString(builder.GetLastErrorMessage()).Str().size();
        pm.AttachDialog(root);
        // Names are looked up through the paint manager, which only finds them after AttachDialog.
        for (const wchar_t* name : l.names) EXPECT_NE(pm.FindControl(name), nullptr) << l.file;
    }
}

TEST(PanelSkin, EveryTextIdHasAnEnglishText) {
    // Besides the layouts, ids set in code are checked: device names built from a word ("kb" gives
    // "kb_device_name_text") and the phone type ids.
    const std::set<std::string> ids = EnglishIds();
    // Ids the panels set in code.
    for (const char* word : {"kb", "ms", "hard_mp", "soft_mp", "hd", "hub", "unknow"})
        EXPECT_TRUE(ids.count(std::string(word) + "_device_name_text")) << word;
    for (const char* phone : {"Phone_type_iphone", "Phone_type_samsung", "Phone_type_other", "Phone_type_no_device"})
        EXPECT_TRUE(ids.count(phone)) << phone;
    // Ids the layouts name.
    for (const Layout& l : kLayouts) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file((kSkin + l.file).c_str())) << l.file;
        // Only elements marked resourcetext='true' have text and tooltip values that are ids.
        // Empty values are skipped.
        for (pugi::xpath_node x : doc.select_nodes("//*[@resourcetext='true']")) {
            for (const char* attr : {"text", "tooltip"}) {
                const std::string id = x.node().attribute(attr).value();
                if (!id.empty()) {
                    EXPECT_TRUE(ids.count(id)) << l.file << ": " << id;
                }
            }
        }
    }
}

// Renders the gallery layout into a PNG for people to look at. Only the build and the PNG write
// are checked.
TEST(PanelSkin, GalleryPicture) {
    RegisterPanelControls();
    CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
    CResourceManager::GetInstance()->LoadLanguage(L"lan_en.xml");
    CPaintManagerUI pm;
    pm.Init(nullptr, L"gallery");
    CDialogBuilder builder;
    CControlUI* root = builder.Create(L"XML/CustomControlXML/CustomControlGallery.xml", nullptr, nullptr, &pm);
    ASSERT_NE(root, nullptr);
    pm.AttachDialog(root);
    CUIHostOffscreen host(pm, 560, 240);
    host.Render();
    std::filesystem::create_directories("panel_shots");
    EXPECT_TRUE(host.WritePng("panel_shots/custom_controls.png"));
    // Releases the English language loaded above.
    CResourceManager::GetInstance()->Release();
}

}  // namespace
