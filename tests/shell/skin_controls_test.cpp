// The shipped skin against the main window's dispatch: every name the dispatch acts on is a
// control a user can reach, and the controls that do nothing show it.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <set>
#include <string>

#include "platform/dui/UIHostOffscreen.h"
#include "platform/dui/UIlib.h"
#include "shell/MainWndDispatch.h"

namespace {

// The skin's source folder, fixed at build time; every layout under it is scanned.
const std::filesystem::path kSkin = CORVANE_SKIN_DIR;

// Lowercases each character with towlower; used on both sides of the NoCase and Prefix matches.
std::wstring Lower(std::wstring s)
{
    for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return s;
}

std::wstring Wide(const char* utf8)
{
    return pugi::as_wide(utf8);
}

// Every control name of every layout of the skin, as written.
std::set<std::wstring> ShippedNames()
{
    // A set, so a name used in several layouts counts once.
    std::set<std::wstring> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kSkin)) {
        if (entry.path().extension() != ".xml") continue;
        pugi::xml_document doc;
        // A layout that fails to parse fails the test, and its empty document then yields no
        // names.
        EXPECT_TRUE(doc.load_file(entry.path().c_str())) << entry.path();
        for (pugi::xpath_node n : doc.select_nodes("//*[@name]")) names.insert(Wide(n.node().attribute("name").value()));
    }
    return names;
}

bool Offered(const std::set<std::wstring>& names, const shell::NotifyRow& row)
{
    // Exact compares names as written; NoCase and Prefix compare them lowercased.
    const std::wstring want = row.match == shell::NameMatch::Exact ? row.name : Lower(row.name);
    return std::any_of(names.begin(), names.end(), [&](const std::wstring& name) {
        const std::wstring have = row.match == shell::NameMatch::Exact ? name : Lower(name);
        // Prefix wants a longer name whose rest is all digits: "frame_option_" matches
        // "frame_option_3" and "FRAME_OPTION_12" but not "frame_option_" itself or
        // "frame_option_x".
        if (row.match != shell::NameMatch::Prefix) return have == want;
        return have.size() > want.size() && have.compare(0, want.size(), want) == 0 &&
               std::all_of(have.begin() + static_cast<std::ptrdiff_t>(want.size()), have.end(),
                           [](wchar_t c) { return std::iswdigit(static_cast<wint_t>(c)) != 0; });
    });
}

// Dispatched names no shipped layout holds, and why.
struct Absent {
    const wchar_t* name;
    const char* reason;
};
const Absent kAbsent[] = {
    {L"frame_option_", "the screen editor makes one preview per frame as frames are added"},
    {L"macro_action", "a row of the macro editor's action list, made per recorded action"},
    {L"macro_delay", "the delay edit inside each such row"},
    {L"device_profile_comboedit", "the editable variant of the profile combo; every shipped page has \"device_profile_combo\""},
    {L"pelmo_DPI_slider_", "its pair stores and sends nothing: shown, it would be a DPI control that changes nothing"},
    {L"pelmo_DPI_edit_", "the edit of that pair"},
};

TEST(ShippedSkin, EveryDispatchedNameHasAControl)
{
    const std::set<std::wstring> names = ShippedNames();
    ASSERT_FALSE(names.empty());
    for (const shell::DispatchedName& d : shell::DispatchedNames()) {
        // Rows whose action is None act on nothing and need no control.
        if (d.row->action == shell::NotifyAction::None) continue;
        // Excused only by an exact, case-sensitive match of the row's name.
        const bool excused = std::any_of(std::begin(kAbsent), std::end(kAbsent),
                                         [&](const Absent& a) { return std::wstring(a.name) == d.row->name; });
        if (excused) continue;
        EXPECT_TRUE(Offered(names, *d.row)) << "no control for " << d.type << " \"" << d.row->name << "\"";
    }
}

TEST(ShippedSkin, TheNamesExcusedAreStillMissing)
{
    // A name that gets its control leaves the list.
    const std::set<std::wstring> names = ShippedNames();
    for (const Absent& a : kAbsent) {
        const std::wstring name = a.name;
        const shell::NotifyRow exact{shell::NameMatch::NoCase, a.name, shell::NotifyAction::None};
        const shell::NotifyRow numbered{shell::NameMatch::Prefix, a.name, shell::NotifyAction::None};
        // Names ending in "_" are checked as numbered prefixes, the rest case-insensitively; once
        // a layout gains such a control this fails, and the name has to leave kAbsent.
        EXPECT_FALSE(Offered(names, name.back() == L'_' ? numbered : exact)) << a.reason;
    }
}

// ---- controls that do nothing

struct Idle {
    const wchar_t* layout;
    const wchar_t* name;
};
const Idle kIdle[] = {
    {L"main.xml", L"gamemodebtn"},
    {L"main.xml", L"cloudbtn"},
    {L"main.xml", L"smarteyesbtn"},
    {L"setwnd.xml", L"homepage_btn"},
    {L"setwnd.xml", L"menubtn"},
    {L"XML/CustomControlXML/VirtualSet.xml", L"virtual_surround_option"},
};

class IdleControls : public ::testing::TestWithParam<Idle> {
protected:
    void SetUp() override
    {
        // The language is loaded before the layout is built, so texts resolve as the shipped
        // window shows them.
        CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
        CResourceManager::GetInstance()->LoadLanguage(L"lan_en.xml");
        pm.Init(nullptr, L"skin");
        CDialogBuilder builder;
        root = builder.Create(GetParam().layout, nullptr, nullptr, &pm);
        ASSERT_NE(root, nullptr);
        pm.AttachDialog(root);
    }
    // Releases the shared resource manager so one layout's language does not carry into the next
    // case.
    void TearDown() override { CResourceManager::GetInstance()->Release(); }
    CPaintManagerUI pm;
    CControlUI* root = nullptr;
};

TEST_P(IdleControls, ShowGreyedAndTakeNoHover)
{
    CUIHostOffscreen host(pm, 800, 572);
    host.Render();
    auto* control = static_cast<CButtonUI*>(pm.FindControl(GetParam().name));
    ASSERT_NE(control, nullptr);
    // The cast above is relied on only once the control has proved to be a button.
    ASSERT_NE(control->GetInterface(DUI_CTR_BUTTON), nullptr);
    EXPECT_TRUE(control->IsVisible());
    EXPECT_FALSE(control->IsEnabled());
    // A disabled text colour that is set and differs from the normal one is what makes the control
    // look greyed.
    EXPECT_NE(control->GetDisabledTextColor(), 0u);
    EXPECT_NE(control->GetDisabledTextColor(), control->GetTextColor());

    // The pointer over it changes no pixel of it, and a click sends nothing.
    const RECT rc = control->GetPos();
    // A pixel 2 inside the top-left corner, read before and after the pointer moves to the centre.
    const int x = rc.left + 2, y = rc.top + 2;
    const UICOLOR before = host.GetPixel(x, y);
    host.MouseMove((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    host.Render();
    EXPECT_EQ(host.GetPixel(x, y), before);
    struct Clicks : INotifyUI {
        int count = 0;
        // The comparison is 1 or 0, so each click or selection change adds one.
        void Notify(TNotifyUI& msg) override { count += msg.sType == DUI_MSGTYPE_CLICK || msg.sType == DUI_MSGTYPE_SELECTCHANGED; }
    } clicks;
    pm.AddNotifier(&clicks);
    host.Click((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    pm.RemoveNotifier(&clicks);
    EXPECT_EQ(clicks.count, 0);
}

// Each case is named after its control, each character narrowed; the names are ASCII, so they read
// as written.
INSTANTIATE_TEST_SUITE_P(Shipped, IdleControls, ::testing::ValuesIn(kIdle), [](const auto& info) {
    const std::wstring name = info.param.name;
    return std::string(name.begin(), name.end());
});

}  // namespace
