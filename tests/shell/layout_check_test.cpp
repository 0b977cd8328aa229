// Every shipped page in the main window at its own size, with the simulator's devices plugged:
// no shown control lies outside its parent or the window, and every text fits its control (a
// wrapped one in its height), in each state its text can take. Each page of every tab layout is
// checked in turn. What scrolls is left out: the rows of lists and drop-downs, and what lies past
// the edge of a scrolling layout; a list scrolled to its end shows its last row whole. Text is
// also read off the drawn pixels: a chosen option, enabled or not, stands out from what is
// behind it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "devices/JunovaUSBDevice.h"
#include "devices/mouse/JunovaMouseDevice.h"
#include "devices/mouse/screen/ScreenEditor.h"
#include "panels/DeviceOption.h"
#include "panels/DeviceKeyButton.h"
#include "panels/DeviceProfile.h"
#include "panels/MacroControl.h"
#include "platform/dui/UIHostOffscreen.h"
#include "platform/dui/UILayouts.h"
#include "platform/dui/UICombo.h"
#include "platform/dui/UIEdit.h"
#include "platform/dui/UIList.h"
#include "platform/dui/UIOption.h"
#include "platform/dui/UIRender.h"
#include "platform/dui/UIResourceManager.h"
#include "platform/win32/window.h"
#include "shell/MainWnd.h"
#include "shell/Startup.h"
#include "shell/windows/SkinFrame.h"
#include "modal_driver.h"
#include "shell_fixture.h"
#include "sim/models/Models.h"
#include "support/message_pump.h"
#include "support/served_simulator.h"
#include "support/sim_keyboard_tables.h"

namespace {

test_support::ServedSimulator* g_served = nullptr;

template <class Pred>
bool PumpUntil(Pred pred, int ms = 10000)
{
    return test_support::PumpUntil(pred, ms);
}

std::string Narrow(const CDuiString& s)
{
    std::string out;
    for (wchar_t c : std::wstring(s.GetData())) out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

std::string Rect(const RECT& r)
{
    std::ostringstream os;
    os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
    return os.str();
}

bool Inside(const RECT& in, const RECT& out)
{
    return in.left >= out.left && in.top >= out.top && in.right <= out.right && in.bottom <= out.bottom;
}

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Contrast of two drawn colours as it is reckoned for text: 1 (the same) to 21 (black on white).
double Luminance(UICOLOR c)
{
    auto channel = [](unsigned v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel((c >> 16) & 0xFF) + 0.7152 * channel((c >> 8) & 0xFF) + 0.0722 * channel(c & 0xFF);
}
double Contrast(UICOLOR a, UICOLOR b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// Below this a text is hard to make out; disabled text too has to be read to know what is set.
constexpr double kReadable = 3.0;

// A long profile name as users give them: twenty characters, wide letters among them.
constexpr const wchar_t* kLongProfileName = L"Weekend Raid Mode 02";

CContainerUI* AsContainer(CControlUI* c) { return static_cast<CContainerUI*>(c->GetInterface(DUI_CTR_CONTAINER)); }
CTabLayoutUI* AsTab(CControlUI* c) { return static_cast<CTabLayoutUI*>(c->GetInterface(DUI_CTR_TABLAYOUT)); }

// Lists and combos lay out their rows themselves and scroll them.
bool HasRows(CControlUI* c) { return c->GetInterface(DUI_CTR_LIST) || c->GetInterface(DUI_CTR_COMBO); }

// A layout with a scroll bar: its children may reach past it, the user scrolls to them.
bool Scrolls(CControlUI* c)
{
    CContainerUI* box = AsContainer(c);
    return box && (box->GetVerticalScrollBar() || box->GetHorizontalScrollBar());
}

// The control's path by names (or classes where it has none), for the messages.
std::string PathOf(CControlUI* c)
{
    std::string path;
    for (; c; c = c->GetParent()) {
        const CDuiString name = c->GetName();
        const std::string part = name.IsEmpty() ? std::string("<") + Narrow(c->GetClass()) + ">" : Narrow(name);
        path = path.empty() ? part : part + "/" + path;
    }
    return path;
}

// The screen picks the scale: 96 DPI on this one, 144 on a large one.
struct Screen {
    int width, height, dpi;
};

class LayoutCheck : public ShellFixture, public ::testing::WithParamInterface<Screen> {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        Win32SetScreenSize(GetParam().width, GetParam().height);
        std::filesystem::create_directories("layout_shots");  // what each step showed, beside the test
        WriteLanguageConfig(R"({"Language":[{"Language_name":"English","Language_file":"lan_en.xml","Language_ID":1033}]})");
        InstallSimulatedKeyboardTables();
        ASSERT_TRUE(app.Start());
        wnd = app.Window();
        host = static_cast<CUIHostOffscreen*>(wnd->m_pm.GetHost());
        ASSERT_NE(host, nullptr);
        sim::Simulator& sim = g_served->simulator;
        sim.plug(sim::models::mouseOnCable());
        sim.plug(sim::models::keyboardOnCable());
        sim.plug(sim::models::mousePad());
        sim.plug(sim::models::headset());
        for (auto list : {shell::CMainWnd::kMousePages, shell::CMainWnd::kKeyboardPages, shell::CMainWnd::kPadPages,
                          shell::CMainWnd::kHeadsetPages}) {
            ASSERT_TRUE(PumpUntil([&] { return Entry(list) && Entry(list)->IsVisible(); })) << "page list " << list;
        }
    }
    void TearDown() override
    {
        for (sim::DeviceId id : g_served->simulator.devices()) g_served->simulator.unplug(id);
        app.Teardown();
        Win32SetScreenSize(1920, 1080);
        ShellFixture::TearDown();
    }

    CJunovaUSBDevice* Page(shell::CMainWnd::PageList list)
    {
        const std::vector<CJunovaUSBDevice*> pages = wnd->Pages(list);
        return pages.empty() ? nullptr : pages.front();
    }
    CDeviceOptionUI* Entry(shell::CMainWnd::PageList list)
    {
        CJunovaUSBDevice* page = Page(list);
        return page ? dynamic_cast<CDeviceOptionUI*>(page->GetListItem()) : nullptr;
    }
    // The page the user gets by clicking its entry in the device bar.
    CJunovaUSBDevice* Show(shell::CMainWnd::PageList list)
    {
        Entry(list)->SetSelected(true);
        PumpUntil([&] { return wnd->GetCurrentDevice() == Page(list); });
        return wnd->GetCurrentDevice() == Page(list) ? Page(list) : nullptr;
    }
    void Render()
    {
        PumpUntil([] { return false; }, 20);
        host->Render();
    }

    // The faults of the shown part of a subtree, as it was last laid out; scrolled: under a layout
    // that scrolls, where the window's edge does not count.
    void Check(CControlUI* c, std::vector<std::string>& faults, bool scrolled = false)
    {
        if (!c->IsVisible()) return;
        const RECT pos = c->GetPos();
        const SIZE client = host->GetClientSize();
        if (!scrolled && !Empty(pos) && !Inside(pos, RECT{0, 0, client.cx, client.cy}))
            faults.push_back(PathOf(c) + " " + Rect(pos) + " leaves the window");
        CheckText(c, faults);
        CContainerUI* box = AsContainer(c);
        if (!box || HasRows(c)) return;
        const bool scrolls = Scrolls(c);
        for (int i = 0; i < box->GetCount(); ++i) {
            CControlUI* child = box->GetItemAt(i);
            if (!child->IsVisible()) continue;
            const RECT in = child->GetPos();
            if (!scrolls && !Empty(in) && !Inside(in, pos))
                faults.push_back(PathOf(child) + " " + Rect(in) + " leaves its parent " + Rect(pos));
            Check(child, faults, scrolled || scrolls);
        }
    }
    // A list scrolled to its end shows its last row whole.
    void CheckListEnds(CControlUI* c, std::vector<std::string>& faults)
    {
        if (!c->IsVisible()) return;
        if (auto* list = static_cast<CListUI*>(c->GetInterface(DUI_CTR_LIST))) {
            int last = list->GetCount() - 1;
            while (last >= 0 && !list->GetItemAt(last)->IsVisible()) --last;
            if (last < 0) return;
            list->EnsureVisible(last);
            Render();
            const RECT row = list->GetItemAt(last)->GetPos();
            if (!Inside(row, list->GetPos()))
                faults.push_back(PathOf(c) + ": its last row " + Rect(row) + " is cut at " + Rect(list->GetPos()));
            list->EnsureVisible(0);
            return;
        }
        CContainerUI* box = AsContainer(c);
        if (!box || HasRows(c)) return;
        for (int i = 0; i < box->GetCount(); ++i) CheckListEnds(box->GetItemAt(i), faults);
    }
    // typed: an edit that takes typing counts too (it scrolls its text while it has the focus).
    void CheckText(CControlUI* c, std::vector<std::string>& faults, bool typed = false)
    {
        auto* label = static_cast<CLabelUI*>(c->GetInterface(DUI_CTR_LABEL));
        if (!label) return;
        // An edit that takes typing scrolls its text; a read-only one shows it as a label does.
        auto* edit = static_cast<CEditUI*>(c->GetInterface(DUI_CTR_EDIT));
        if (edit && !edit->IsReadOnly() && !typed) return;
        const CDuiString text = c->GetText();
        if (text.IsEmpty()) return;
        const RECT pos = c->GetPos();
        const RECT pad = label->GetTextPadding();
        const int width = pos.right - pos.left - pad.left - pad.right;
        const int height = pos.bottom - pos.top - pad.top - pad.bottom;
        // Wrapped text (a key cap's two lines) must fit in its height too.
        const bool wraps = (label->GetTextStyle() & DT_WORDBREAK) && !(label->GetTextStyle() & DT_SINGLELINE);
        const SIZE need = CRenderEngine::GetTextSize(&wnd->m_pm, text.GetData(), label->GetFont(), label->GetTextStyle(),
                                                     wraps ? std::max(width, 1) : 0);
        // Wrapping goes between words only: a word cut in two does not fit either.
        bool wordCut = false;
        if (wraps) {
            std::wstring spaced(text.GetData());  // a line may also break after a slash
            for (std::size_t at = spaced.find(L'/'); at != std::wstring::npos; at = spaced.find(L'/', at + 2))
                spaced.insert(at + 1, L" ");
            std::wistringstream words(spaced);
            for (std::wstring word; words >> word;) {
                const SIZE one = CRenderEngine::GetTextSize(&wnd->m_pm, word.c_str(), label->GetFont(), DT_SINGLELINE);
                wordCut = wordCut || one.cx > width;
            }
        }
        if (wordCut || need.cx > width || need.cy > height) {
            std::ostringstream os;
            os << PathOf(c) << " \"" << Narrow(text) << "\" needs " << need.cx << "x" << need.cy << ", has " << width
               << "x" << height;
            faults.push_back(os.str());
        }
    }
    // The pixels inside each control's place, drawn anew.
    std::vector<std::vector<UICOLOR>> Grab(const std::vector<CControlUI*>& controls)
    {
        host->Render();
        const SIZE client = host->GetClientSize();
        std::vector<std::vector<UICOLOR>> out;
        for (CControlUI* c : controls) {
            const RECT r = c->GetPos();
            std::vector<UICOLOR> px;
            for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, client.cy); ++y)
                for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, client.cx); ++x)
                    px.push_back(host->GetPixel(x, y));
            out.push_back(std::move(px));
        }
        return out;
    }
    // How far each control's text stands out from what is drawn behind it: the window drawn with
    // the texts and without them, the strongest difference inside each control.
    std::vector<double> TextContrast(const std::vector<CControlUI*>& controls)
    {
        const std::vector<std::vector<UICOLOR>> with = Grab(controls);
        std::vector<CDuiString> raw;
        for (CControlUI* c : controls) {
            raw.push_back(c->GetTextRaw());
            c->SetText(L"");
        }
        const std::vector<std::vector<UICOLOR>> without = Grab(controls);
        for (std::size_t i = 0; i < controls.size(); ++i) controls[i]->SetText(raw[i].GetData());
        host->Render();
        std::vector<double> out;
        for (std::size_t i = 0; i < controls.size(); ++i) {
            double best = 1;
            for (std::size_t at = 0; at < with[i].size(); ++at)
                if (with[i][at] != without[i][at]) best = std::max(best, Contrast(with[i][at], without[i][at]));
            out.push_back(best);
        }
        return out;
    }
    // The given controls' texts can be read as drawn.
    void CheckReadable(const std::vector<CControlUI*>& controls, std::vector<std::string>& faults)
    {
        if (controls.empty()) return;
        const std::vector<double> contrast = TextContrast(controls);
        for (std::size_t i = 0; i < controls.size(); ++i) {
            if (contrast[i] >= kReadable) continue;
            CControlUI* c = controls[i];
            auto* option = static_cast<COptionUI*>(c->GetInterface(DUI_CTR_OPTION));
            std::ostringstream os;
            os << PathOf(c) << " \"" << Narrow(c->GetText()) << "\"" << (option && option->IsSelected() ? " selected" : "")
               << (c->IsEnabled() ? "" : " disabled") << " is drawn at contrast " << contrast[i] << ", under "
               << kReadable;
            faults.push_back(os.str());
        }
    }
    // Some chosen option is shown shut.
    bool ShowsChosenShut()
    {
        bool found = false;
        std::function<void(CControlUI*)> walk = [&](CControlUI* c) {
            if (found || !c->IsVisible()) return;
            auto* option = static_cast<COptionUI*>(c->GetInterface(DUI_CTR_OPTION));
            found = option && option->IsSelected() && !c->IsEnabled();
            CContainerUI* box = AsContainer(c);
            if (!box || HasRows(c)) return;
            for (int i = 0; i < box->GetCount(); ++i) walk(box->GetItemAt(i));
        };
        walk(wnd->m_pm.GetRoot());
        return found;
    }
    // Every chosen option shown in the window, enabled or not, can be read.
    void CheckChosenOptions(std::vector<std::string>& faults)
    {
        const SIZE client = host->GetClientSize();
        std::vector<CControlUI*> chosen;
        std::function<void(CControlUI*)> collect = [&](CControlUI* c) {
            if (!c->IsVisible()) return;
            auto* option = static_cast<COptionUI*>(c->GetInterface(DUI_CTR_OPTION));
            const RECT pos = c->GetPos();
            if (option && option->IsSelected() && !c->GetText().IsEmpty() && !Empty(pos) &&
                Inside(pos, RECT{0, 0, client.cx, client.cy}))
                chosen.push_back(c);
            CContainerUI* box = AsContainer(c);
            if (!box || HasRows(c)) return;
            for (int i = 0; i < box->GetCount(); ++i) collect(box->GetItemAt(i));
        };
        collect(wnd->m_pm.GetRoot());
        CheckReadable(chosen, faults);
    }
    // Each page of every tab layout under root in turn, the others as they stand.
    void CheckEveryTab(CControlUI* root, const std::string& what)
    {
        std::vector<CTabLayoutUI*> tabs;
        std::function<void(CControlUI*)> collect = [&](CControlUI* c) {
            if (HasRows(c)) return;
            if (CTabLayoutUI* tab = AsTab(c)) tabs.push_back(tab);
            if (CContainerUI* box = AsContainer(c)) {
                for (int i = 0; i < box->GetCount(); ++i) collect(box->GetItemAt(i));
            }
        };
        collect(root);
        Render();
        std::vector<std::string> faults;
        Check(wnd->m_pm.GetRoot(), faults);
        CheckChosenOptions(faults);
        for (CTabLayoutUI* tab : tabs) {
            // The tab layouts on the way down show the one checked.
            std::vector<std::pair<CTabLayoutUI*, int>> kept;
            for (CControlUI* c = tab, *up = tab->GetParent(); up && c != root; c = up, up = up->GetParent()) {
                if (CTabLayoutUI* outer = AsTab(up)) {
                    kept.emplace_back(outer, outer->GetCurSel());
                    outer->SelectItem(outer->GetItemIndex(c));
                }
            }
            const int was = tab->GetCurSel();
            for (int i = 0; i < tab->GetCount(); ++i) {
                tab->SelectItem(i);
                Render();
                Check(wnd->m_pm.GetRoot(), faults);
                CheckChosenOptions(faults);
                CheckListEnds(tab, faults);
                if (tab->GetName() == CDuiString(L"device_function_switch")) {
                    host->WritePng(("layout_shots/" + what + "_function" + std::to_string(i) + "_" +
                                    std::to_string(GetParam().dpi) + ".png").c_str());
                }
            }
            tab->SelectItem(was);
            for (auto it = kept.rbegin(); it != kept.rend(); ++it) it->first->SelectItem(it->second);
        }
        Report(faults, what);
    }
    static void Report(std::vector<std::string>& faults, const std::string& what)
    {
        std::sort(faults.begin(), faults.end());
        faults.erase(std::unique(faults.begin(), faults.end()), faults.end());
        for (const std::string& f : faults) ADD_FAILURE() << what << ": " << f;
    }
    // The profile commands open below the profile panel's line, as "..." opens them.
    void CheckProfileMenu(CJunovaUSBDevice* page, const std::string& what)
    {
        CControlUI* dots = page->FindSubControl(L"profile_fun_spread_btn");
        CControlUI* menu = page->FindSubControl(L"profile_menu_layout");
        ASSERT_TRUE(dots && menu) << what;
        wnd->m_pm.SendNotify(dots, DUI_MSGTYPE_CLICK);
        ASSERT_TRUE(PumpUntil([&] { return menu->IsVisible(); })) << what;
        Render();
        std::vector<std::string> faults;
        Check(wnd->m_pm.GetRoot(), faults);
        Report(faults, what + " with the profile commands open");
        // Every function tab stays on the panel's line.
        for (const wchar_t* name : {L"deng_Op_tab", L"key_Op_tab", L"macro_Op_tab"}) {
            CControlUI* tab = page->FindSubControl(name);
            ASSERT_NE(tab, nullptr);
            if (tab->IsVisible()) {
                EXPECT_GT(tab->GetPos().right - tab->GetPos().left, 0) << what << " " << Narrow(name);
            }
        }
        host->WritePng(("layout_shots/" + what + "_profile_menu_" + std::to_string(GetParam().dpi) + ".png").c_str());
        wnd->m_pm.SendNotify(dots, DUI_MSGTYPE_CLICK);
        PumpUntil([&] { return !menu->IsVisible(); });
    }

    // The key panel's body shows once a key is chosen, as a user chooses one.
    void ChooseKey(CJunovaUSBDevice* page, const wchar_t* key)
    {
        wnd->SelectDeviceTab(2);
        CControlUI* button = page->FindSubControl(key);
        CControlUI* body = page->FindSubControl(L"keyset_layout");
        ASSERT_TRUE(button && body);
        wnd->m_pm.SendNotify(button, DUI_MSGTYPE_CLICK);
        ASSERT_TRUE(PumpUntil([&] { return body->IsVisible(); })) << Narrow(key);
    }

    // The upload line while sending (the editor's other controls shut), at its widest count; the
    // end of an upload hides it.
    void CheckUploadLine(CJunovaUSBDevice* page)
    {
        auto* mouse = dynamic_cast<CJunovaMouseDevice*>(page);
        ASSERT_NE(mouse, nullptr);
        auto* functions = AsTab(page->FindSubControl(L"device_function_switch"));
        auto* screen = AsTab(page->FindSubControl(L"screen_function_switch"));
        CControlUI* tip = page->FindSubControl(L"uploading_tip_1");
        CControlUI* value = page->FindSubControl(L"uploading_value");
        ASSERT_TRUE(functions && screen && tip && value);
        const int wasFunction = functions->GetCurSel(), wasScreen = screen->GetCurSel();
        functions->SelectItem(functions->GetItemIndex(page->FindSubControl(L"mouse_screen_page")));
        screen->SelectItem(1);
        mouse->ScreenEditor().ShowUploadingTip(true);
        mouse->ScreenEditor().SetUploadProgress(99);
        Render();
        host->WritePng(("layout_shots/mouse_upload_sending_" + std::to_string(GetParam().dpi) + ".png").c_str());
        EXPECT_TRUE(tip->IsVisible() && value->IsVisible());
        std::vector<std::string> faults;
        Check(wnd->m_pm.GetRoot(), faults);
        CheckReadable({tip, value}, faults);
        Report(faults, "mouse while uploading");
        mouse->ScreenEditor().ShowUploadingTip(false);
        screen->SelectItem(wasScreen);
        functions->SelectItem(wasFunction);
    }

    // What the page shows in each light effect a user can pick, and, on the headset, a voice kept
    // chosen while the voice changer is off: every text fits and every chosen option reads.
    void CheckSettingStates(CJunovaUSBDevice* page, const std::string& what)
    {
        std::vector<std::string> faults;
        auto settle = [&] {
            PumpUntil([] { return false; }, 50);
            Render();
            Check(wnd->m_pm.GetRoot(), faults);
            CheckChosenOptions(faults);
        };
        if (auto* modes = static_cast<CComboUI*>(page->FindSubControl(L"light_combo_modeSelect"));
            modes && modes->GetInterface(DUI_CTR_COMBO)) {
            wnd->SelectDeviceTab(1);
            const int was = modes->GetCurSel();
            bool shot = false;
            for (int i = 0; i < modes->GetCount(); ++i) {
                modes->SelectItem(i);
                settle();
                if (!shot && ShowsChosenShut()) {  // for people to look at
                    host->WritePng(("layout_shots/" + what + "_chosen_shut_" + std::to_string(GetParam().dpi) + ".png").c_str());
                    shot = true;
                }
            }
            modes->SelectItem(was);
            PumpUntil([] { return false; }, 50);
        }
        auto* changer = static_cast<COptionUI*>(page->FindSubControl(L"magic_enable_option"));
        auto* man = static_cast<COptionUI*>(page->FindSubControl(L"magic_option_1"));
        if (changer && man) {
            wnd->SelectDeviceTab(7);
            // As a user clicks: the changer on, a voice, the changer off again.
            if (!changer->IsSelected()) changer->Activate();
            PumpUntil([&] { return man->IsEnabled(); });
            man->Activate();
            changer->Activate();
            PumpUntil([&] { return !man->IsEnabled(); });
            EXPECT_TRUE(man->IsSelected() && !man->IsEnabled()) << what;
            settle();
            host->WritePng(("layout_shots/" + what + "_voice_off_" + std::to_string(GetParam().dpi) + ".png").c_str());
            wnd->SelectDeviceTab(1);
        }
        Report(faults, what + " in its settings' states");
    }

    // The caption's light switch in each of its two states.
    void CheckCaptionStates()
    {
        CControlUI* lights = wnd->m_pm.FindControl(L"control_light_status");
        ASSERT_NE(lights, nullptr);
        for (int state = 0; state < 2; ++state) {
            wnd->m_pm.SendNotify(lights, DUI_MSGTYPE_CLICK);
            PumpUntil([] { return false; }, 50);
            Render();
            std::vector<std::string> faults;
            Check(wnd->m_pm.GetRoot(), faults);
            Report(faults, "caption after switching the lights (" + Narrow(lights->GetText()) + ")");
        }
    }

    // The profile's name beside the profile list shows a long name whole.
    void CheckLongProfileName(CJunovaUSBDevice* page, const std::string& what)
    {
        CDeviceProfileUI* profile = page->GetProfilePanel();
        ASSERT_NE(profile, nullptr) << what;
        CControlUI* name = page->FindSubControl(L"device_profile_name_edit");
        ASSERT_NE(name, nullptr) << what;
        const CDuiString was = name->GetText();
        ASSERT_EQ(profile->RenameProfile(kLongProfileName), 1) << what;
        Render();
        host->WritePng(("layout_shots/" + what + "_long_profile_name_" + std::to_string(GetParam().dpi) + ".png").c_str());
        std::vector<std::string> faults;
        Check(wnd->m_pm.GetRoot(), faults);
        CheckText(name, faults, true);  // shown whole whether or not it takes typing
        Report(faults, what + " with a long profile name");
        profile->RenameProfile(was);
    }

    // Without scrolling, at the window's own size: a chosen key's Save and Apply.
    void CheckKeyboardActionsInView(CJunovaUSBDevice* page)
    {
        auto* scroller = static_cast<CContainerUI*>(page->FindSubControl(L"keyboard_device_layout"));
        ASSERT_NE(scroller, nullptr);
        scroller->HomeUp();
        std::vector<std::string> faults;
        ChooseKey(page, L"key_43");
        Render();
        host->WritePng(("layout_shots/keyboard_key_actions_" + std::to_string(GetParam().dpi) + ".png").c_str());
        for (const wchar_t* name : {L"key_butt_keysave", L"key_butt_prosave"})
            InView(page->FindSubControl(name), "keys", faults);
        Report(faults, "keyboard");
    }

    // Shown whole where the user looks, without scrolling: inside every container around it, up
    // to the window.
    void InView(CControlUI* c, const std::string& where, std::vector<std::string>& faults)
    {
        const RECT r = c->GetPos();
        const SIZE client = host->GetClientSize();
        bool whole = c->IsVisible() && !Empty(r) && Inside(r, RECT{0, 0, client.cx, client.cy});
        std::string cut;
        for (CControlUI* up = c->GetParent(); whole && up; up = up->GetParent()) {
            whole = Inside(r, up->GetPos());
            if (!whole) cut = " cut at " + PathOf(up) + " " + Rect(up->GetPos());
        }
        if (!whole) faults.push_back(where + ": " + PathOf(c) + " " + Rect(r) + " is out of view" + cut);
    }

    // A page that holds the macro editor, on its macro tab: every button in view, and with five
    // events of each kind of row, every row's key, press or release and delay shown whole.
    void CheckMacroEditor(CJunovaUSBDevice* page, const std::string& what)
    {
        auto* editor = dynamic_cast<CMacroControlUI*>(page->FindSubControl(L"MacroControlItem"));
        if (!editor) return;
        if (auto* scroller = static_cast<CContainerUI*>(page->FindSubControl(L"keyboard_device_layout"))) scroller->HomeUp();
        wnd->SelectDeviceTab(3);
        Render();
        std::vector<std::string> faults;
        ASSERT_TRUE(editor->IsVisible()) << what;
        std::function<void(CControlUI*)> buttons = [&](CControlUI* c) {
            if (!c->IsVisible()) return;
            if (c->GetInterface(DUI_CTR_BUTTON) && !HasRows(c)) InView(c, what + " macros", faults);
            CContainerUI* box = AsContainer(c);
            if (!box || HasRows(c)) return;
            for (int i = 0; i < box->GetCount(); ++i) buttons(box->GetItemAt(i));
        };
        buttons(editor);
        auto* events = static_cast<CListUI*>(editor->FindSubControl(L"macro_action_list"));
        ASSERT_NE(events, nullptr) << what;
        // A key with a long name, a button, a move, each with its press or release.
        auto key = [&](DWORD scan, DWORD flags, bool down) {
            KBDLLHOOKSTRUCT r{0, scan, flags | (down ? 0u : LLKHF_UP), 0, 0};
            editor->RecordKeyAppend(down ? WM_KEYDOWN : WM_KEYUP, &r);
        };
        key(0x36, LLKHF_EXTENDED, true);  // Right Shift
        key(0x1E, 0, true);               // A
        editor->InsertLeftDown();
        editor->InsertMoveX(true);
        key(0x1E, 0, false);
        ASSERT_EQ(events->GetCount(), 5) << what;
        events->EnsureVisible(0);
        Render();
        host->WritePng(("layout_shots/" + what + "_macro_events_" + std::to_string(GetParam().dpi) + ".png").c_str());
        for (int i = 0; i < events->GetCount(); ++i) {
            const std::string row = what + " macros: event row " + std::to_string(i + 1);
            auto* cells = AsContainer(events->GetItemAt(i));
            ASSERT_TRUE(cells && cells->GetCount() == 3) << row;
            InView(cells, row, faults);
            for (int c = 0; c < cells->GetCount(); ++c) {
                CControlUI* cell = cells->GetItemAt(c);
                InView(cell, row, faults);
                std::vector<std::string> text;
                CheckText(cell, text, true);
                for (const std::string& t : text) faults.push_back(row + ": " + t);
            }
        }
        buttons(editor);
        editor->DeleteAllActions();
        Report(faults, what);
    }

    // A wide key draws the frame of its pictures as thin as a letter key does: the pictures
    // scale by their middles, not stretched whole.
    void CheckKeycapEdges(CJunovaUSBDevice* page)
    {
        auto* letter = dynamic_cast<CDeviceKeyButtonUI*>(page->FindSubControl(L"key_43"));  // Q
        auto* space = dynamic_cast<CDeviceKeyButtonUI*>(page->FindSubControl(L"key_108"));
        ASSERT_TRUE(letter && space);
        // The run of pixels from the key's left edge that differ from its inside, on its middle row.
        auto edge = [&](CDeviceKeyButtonUI* key) {
            const RECT r = key->GetPos();
            const int y = (r.top + r.bottom) / 2;
            const UICOLOR inside = host->GetPixel(r.left + (r.right - r.left) / 4, y);
            int run = 0;
            while (r.left + run < r.right && host->GetPixel(r.left + run, y) != inside) ++run;
            return run;
        };
        struct Was {
            DWORD colour;
            int level;
            BYTE lit;
            int unsetHidden;
        };
        const Was was[] = {{letter->GetLightColor(), letter->GetLightLevel(), letter->GetLit(), letter->GetKeyUnsetHidden()},
                           {space->GetLightColor(), space->GetLightLevel(), space->GetLit(), space->GetKeyUnsetHidden()}};
        const struct {
            const char* state;
            std::function<void(CDeviceKeyButtonUI*)> set;
        } states[] = {{"lit", [](CDeviceKeyButtonUI* k) { k->SetLightState(0xFFFFFF, 255, 1); }},
                      {"unassigned", [](CDeviceKeyButtonUI* k) {
                           k->SetLightState(0, 0, 0);
                           k->SetKeyUnsetHidden(0);
                       }}};
        for (const auto& s : states) {
            for (auto* key : {letter, space}) s.set(key);
            host->Render();
            host->WritePng(("layout_shots/keyboard_keycaps_" + std::string(s.state) + "_" + std::to_string(GetParam().dpi) +
                            ".png").c_str());
            EXPECT_LE(edge(space), edge(letter) + 1) << s.state << ": Space's frame is wider than Q's";
        }
        int i = 0;
        for (auto* key : {letter, space}) {
            key->SetLightState(was[i].colour, was[i].level, was[i].lit);
            key->SetKeyUnsetHidden(was[i].unsetHidden);
            ++i;
        }
    }

    shell::CorvaneApp app;
    shell::CMainWnd* wnd = nullptr;
    CUIHostOffscreen* host = nullptr;
};

TEST_P(LayoutCheck, EveryPageFitsTheMainWindow)
{
    // The window's size in layout units, whatever the scale.
    const SIZE size = host->GetClientSize();
    EXPECT_EQ(wnd->m_pm.GetDPI(), GetParam().dpi);
    EXPECT_EQ(size.cx, 1000 * GetParam().dpi / 96);
    EXPECT_EQ(size.cy, 640 * GetParam().dpi / 96);
    const std::pair<shell::CMainWnd::PageList, const char*> pages[] = {{shell::CMainWnd::kMousePages, "mouse"},
                                                                        {shell::CMainWnd::kKeyboardPages, "keyboard"},
                                                                        {shell::CMainWnd::kPadPages, "pad"},
                                                                        {shell::CMainWnd::kHeadsetPages, "headset"}};
    CheckCaptionStates();
    std::set<std::string> withMacros;  // the pages that hold the macro editor
    for (const auto& [list, what] : pages) {
        CJunovaUSBDevice* page = Show(list);
        ASSERT_NE(page, nullptr) << what;
        if (list == shell::CMainWnd::kMousePages) ChooseKey(page, L"key_4");
        if (list == shell::CMainWnd::kKeyboardPages) ChooseKey(page, L"key_43");
        CheckEveryTab(page, what);
        CheckProfileMenu(page, what);
        CheckLongProfileName(page, what);
        CheckSettingStates(page, what);
        if (list == shell::CMainWnd::kMousePages) CheckUploadLine(page);
        if (list == shell::CMainWnd::kKeyboardPages) {
            CheckKeyboardActionsInView(page);
            CheckKeycapEdges(page);
        }
        if (page->FindSubControl(L"MacroControlItem")) withMacros.insert(what);
        CheckMacroEditor(page, what);
        if (list == shell::CMainWnd::kMousePages) ChooseKey(page, L"key_4");
        if (list == shell::CMainWnd::kKeyboardPages) ChooseKey(page, L"key_43");
        Render();
        host->WritePng(("layout_shots/" + std::string(what) + "_" + std::to_string(GetParam().dpi) + ".png").c_str());
    }
    EXPECT_EQ(withMacros, (std::set<std::string>{"keyboard", "mouse"}));
}

// The skin picker's choice shows between the page's panels while the picker is open.
TEST_P(LayoutCheck, ChosenPictureShowsBetweenThePanels)
{
    CJunovaUSBDevice* page = Show(shell::CMainWnd::kMousePages);
    ASSERT_NE(page, nullptr);
    auto pixel = [&] {
        Render();
        const RECT pos = page->GetPos();
        return host->GetPixel(pos.left + 3, (pos.top + pos.bottom) / 2);
    };
    const UICOLOR before = pixel();
    wnd->OpenSkinPicker();
    auto* frame = ModalDriver::Find<shell::CSkinFrame>(L"UISkinFrame");
    ASSERT_NE(frame, nullptr);
    static_cast<CUIHostOffscreen*>(frame->GetHost())->Render();
    CControlUI* second = static_cast<CContainerUI*>(frame->m_pm.FindControl(L"skin_image_btn")->GetParent())->GetItemAt(1);
    ASSERT_EQ(second->GetUserData(), CDuiString(L"bk/2.png"));
    frame->m_pm.SendNotify(second, DUI_MSGTYPE_CLICK);
    EXPECT_NE(pixel(), before);
    frame->m_pm.SendNotify(frame->m_pm.FindControl(L"skin_reset"), DUI_MSGTYPE_CLICK);
    EXPECT_EQ(pixel(), before);
    shell::CSkinFrame::CloseOpen();
}

// The keyboard picture draws its keys as a keyboard has them: the wide keys wide, none over another.
TEST_P(LayoutCheck, KeyboardKeysHaveKeyboardWidths)
{
    CJunovaUSBDevice* page = Show(shell::CMainWnd::kKeyboardPages);
    ASSERT_NE(page, nullptr);
    Render();
    auto width = [&](const wchar_t* name) {
        const RECT r = page->FindSubControl(name)->GetPos();
        return r.right - r.left;
    };
    const int letter = width(L"key_43");  // Q
    ASSERT_GT(letter, 0);
    const struct {
        const wchar_t* key;
        const char* what;
        double atLeast;  // letter keys
    } wide[] = {{L"key_34", "Backspace", 1.9}, {L"key_42", "Tab", 1.4},    {L"key_63", "Caps Lock", 1.7},
                {L"key_75", "Enter", 1.2},     {L"key_84", "Left Shift", 1.2}, {L"key_95", "Right Shift", 1.7},
                {L"key_108", "Space", 4.0}};
    for (const auto& w : wide) EXPECT_GE(width(w.key), w.atLeast * letter) << w.what;
    // Below the keyboard, the key panel's Save is in reach once the page is scrolled down.
    ChooseKey(page, L"key_43");
    auto* scroller = static_cast<CContainerUI*>(page->FindSubControl(L"keyboard_device_layout"));
    scroller->EndDown();
    Render();
    host->WritePng(("layout_shots/keyboard_keys_scrolled_" + std::to_string(GetParam().dpi) + ".png").c_str());
    const RECT save = page->FindSubControl(L"key_butt_prosave")->GetPos();
    EXPECT_TRUE(page->FindSubControl(L"key_butt_prosave")->IsVisible());
    EXPECT_TRUE(Inside(save, scroller->GetPos())) << Rect(save) << " in " << Rect(scroller->GetPos());
    scroller->HomeUp();
    auto* panel = static_cast<CContainerUI*>(page->FindSubControl(L"keyboard_device_key_light"));
    std::vector<CControlUI*> keys;
    for (int i = 0; i < panel->GetCount(); ++i) {
        if (panel->GetItemAt(i)->IsVisible()) keys.push_back(panel->GetItemAt(i));
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        for (std::size_t j = i + 1; j < keys.size(); ++j) {
            RECT both{};
            EXPECT_FALSE(UIIntersectRect(&both, keys[i]->GetPos(), keys[j]->GetPos()))
                << Narrow(keys[i]->GetName()) << " over " << Narrow(keys[j]->GetName());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, LayoutCheck, ::testing::Values(Screen{1280, 800, 96}, Screen{1920, 1080, 144}),
                         [](const ::testing::TestParamInfo<Screen>& info) { return "Dpi" + std::to_string(info.param.dpi); });

}  // namespace

int main(int argc, char** argv)
{
    return test_support::RunAllTestsServed(argc, argv, "shell-layout", g_served);
}
