#include "control_positions.h"

#include <unistd.h>

#include <cstdio>
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "devices/JunovaUSBDevice.h"
#include "devices/mouse/screen/ScreenWnd.h"
#include "panels/DeviceOption.h"
#include "platform/dui/UIContainer.h"
#include "platform/dui/UICombo.h"
#include "platform/dui/UIEdit.h"
#include "platform/dui/UIList.h"
#include "platform/dui/UIMenu.h"
#include "platform/dui/UIOption.h"
#include "platform/dui/UIProgress.h"
#include "platform/dui/WindowImplBase.h"
#include "platform/win32/text.h"
#include "platform/win32/trace.h"

#include "shell/MainWnd.h"
#include "shell/Startup.h"
#include "update/SetWnd.h"

namespace e2e {
namespace {

bool Shown(CControlUI* control)
{
    for (CControlUI* c = control; c; c = c->GetParent()) {
        if (!c->IsVisible()) return false;
    }
    return true;
}

// Every shown control of the name under root, first in tree order.
CControlUI* FindShown(CControlUI* root, const std::wstring& name)
{
    if (!root) return nullptr;
    if (root->GetName() == name.c_str() && Shown(root)) return root;
    auto* container = static_cast<IContainerUI*>(root->GetInterface(L"IContainer"));
    for (int i = 0; container && i < container->GetCount(); ++i) {
        if (CControlUI* hit = FindShown(container->GetItemAt(i), name)) return hit;
    }
    return nullptr;
}

void FindAllShown(CControlUI* root, const std::wstring& name, std::vector<CControlUI*>& found)
{
    if (!root) return;
    if (root->GetName() == name.c_str() && Shown(root)) found.push_back(root);
    auto* container = static_cast<IContainerUI*>(root->GetInterface(L"IContainer"));
    for (int i = 0; container && i < container->GetCount(); ++i) FindAllShown(container->GetItemAt(i), name, found);
}

// The shown controls of that name in the shown top-level window of that class, and the window;
// `laidOut`: none until the window's layout is done, so no place is read before it is drawn.
std::vector<CControlUI*> ShownInWindow(const std::string& cls, const std::string& name, bool laidOut, HWND& h)
{
    h = FindWindowW(std::wstring(cls.begin(), cls.end()).c_str(), nullptr);
    auto* owner = h ? dynamic_cast<WindowImplBase*>(reinterpret_cast<CWindowWnd*>(GetWindowLongPtrW(h, GWLP_USERDATA))) : nullptr;
    std::vector<CControlUI*> found;
    if (owner && IsWindowVisible(h) && !(laidOut && owner->m_pm.IsUpdateNeeded()))
        FindAllShown(owner->m_pm.GetRoot(), std::wstring(name.begin(), name.end()), found);
    return found;
}

// A control where the pointer finds it: the window shown, the control laid out in a layout
// that no change has outdated since (a rectangle asked for before then would be stale), and its
// middle inside what every container around it shows (not scrolled out of sight).
bool Placed(shell::CMainWnd* wnd, CControlUI* control)
{
    if (!wnd || !control || !IsWindowVisible(wnd->GetHWND()) || wnd->m_pm.IsUpdateNeeded()) return false;
    const RECT& rc = control->GetPos();
    if (rc.right <= rc.left || rc.bottom <= rc.top) return false;
    const POINT mid{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    for (CControlUI* c = control; c; c = c->GetParent()) {
        if (c->IsUpdateNeeded()) return false;
        const RECT& in = c->GetPos();
        if (mid.x < in.left || mid.x >= in.right || mid.y < in.top || mid.y >= in.bottom) return false;
    }
    return true;
}

// The click notifications the main window has delivered, by sender name.
class ClickCounter : public INotifyUI {
public:
    void Notify(TNotifyUI& msg) override
    {
        if (msg.sType == L"click" && msg.pSender) ++m_counts[msg.pSender->GetName().GetData()];
    }
    int Count(const std::wstring& name) const
    {
        const auto it = m_counts.find(name);
        return it == m_counts.end() ? 0 : it->second;
    }

private:
    std::map<std::wstring, int> m_counts;
};

ClickCounter& Clicks()
{
    static ClickCounter counter;
    return counter;
}

// "NAME" the first shown control of that name, "NAME#N" the N-th (0 the first), for names every
// device-bar entry repeats.
CControlUI* FindNamed(shell::CMainWnd* wnd, const std::string& name)
{
    if (!wnd) return nullptr;
    const std::size_t hash = name.find('#');
    if (hash == std::string::npos) return FindShown(wnd->m_pm.GetRoot(), std::wstring(name.begin(), name.end()));
    const std::string base = name.substr(0, hash);
    int skip = std::atoi(name.c_str() + hash + 1);
    std::vector<CControlUI*> all;
    wnd->m_pm.GetRoot()->FindControl([](CControlUI* c, LPVOID data) -> CControlUI* {
        static_cast<std::vector<CControlUI*>*>(data)->push_back(c);
        return nullptr;
    }, &all, UIFIND_ALL);
    for (CControlUI* c : all) {
        if (c->GetName() != std::wstring(base.begin(), base.end()).c_str() || !Shown(c)) continue;
        if (skip-- == 0) return c;
    }
    return nullptr;
}

std::string Utf8(const CDuiString& text)
{
    std::string out;
    for (const wchar_t* p = text.GetData(); *p; ++p) out += *p < 0x80 ? static_cast<char>(*p) : '?';
    return out;
}

// The showings the single-instance message has brought (the device scan's first pass posts one),
// counted from the line the window traces for each.
std::atomic<int>& Showings()
{
    static std::atomic<int> count{0};
    return count;
}

void CountShowings()
{
    const bool toStderr = std::getenv("CORVANE_TRACE") && std::string(std::getenv("CORVANE_TRACE")) == "1";
    trace::SetSink([toStderr](const std::wstring& text) {
        if (text.rfind(L"\u8F6F\u4EF6\u6807\u793A ", 0) == 0) ++Showings();
        if (toStderr) {
            std::string utf8;
            textconv::EncodeUtf8(text, utf8);
            std::fputs(utf8.c_str(), stderr);
        }
    });
}

void Answer(shell::CorvaneApp& app, const std::string& line)
{
    shell::CMainWnd* wnd = app.Window();
    if (line == "focus") {
        CControlUI* focus = wnd ? wnd->m_pm.GetFocus() : nullptr;
        std::printf("focus %s\n", focus ? Utf8(focus->GetName()).c_str() : "-");
        std::fflush(stdout);
        return;
    }
    if (line.rfind("choose ", 0) == 0) {
        // "choose NAME INDEX": the item chosen as the drop list would (with its notification).
        const std::string rest = line.substr(7);
        const std::string name = rest.substr(0, rest.find(' '));
        const int index = std::atoi(rest.substr(name.size()).c_str());
        CControlUI* control = wnd ? FindShown(wnd->m_pm.GetRoot(), std::wstring(name.begin(), name.end())) : nullptr;
        auto* combo = dynamic_cast<CComboUI*>(control);
        const bool done = combo && combo->IsEnabled() && combo->SelectItem(index, false, true);
        std::printf("choose %s %d %d\n", name.c_str(), index, done ? 1 : 0);
        std::fflush(stdout);
        return;
    }
    if (line.rfind("sel ", 0) == 0 || line.rfind("items ", 0) == 0) {
        const bool sel = line[0] == 's';
        const std::string name = line.substr(sel ? 4 : 6);
        CControlUI* control = wnd ? FindShown(wnd->m_pm.GetRoot(), std::wstring(name.begin(), name.end())) : nullptr;
        auto* combo = dynamic_cast<CComboUI*>(control);
        auto* list = dynamic_cast<CListUI*>(control);
        if (sel) {
            const int index = combo ? combo->GetCurSel() : list ? list->GetCurSel() : -1;
            CControlUI* item = index < 0 ? nullptr : combo ? combo->GetItemAt(index) : list->GetItemAt(index);
            std::printf("sel %s %d %s\n", name.c_str(), index, item ? Utf8(item->GetText()).c_str() : "-");
        } else {
            const int count = combo ? combo->GetCount() : list ? list->GetCount() : -1;
            std::printf("items %s %d\n", name.c_str(), count);
        }
        std::fflush(stdout);
        return;
    }
    if (line.rfind("editing ", 0) == 0) {
        const std::string name = line.substr(8);
        CControlUI* control = FindNamed(wnd, name);
        auto* edit = dynamic_cast<CEditUI*>(control);
        std::printf("editing %s %d\n", name.c_str(), edit && edit->IsEditing() ? 1 : 0);
        std::fflush(stdout);
        return;
    }
    if (line.rfind("enabled ", 0) == 0) {
        const std::string name = line.substr(8);
        CControlUI* control = FindNamed(wnd, name);
        std::printf("enabled %s %d\n", name.c_str(), control && control->IsEnabled() ? 1 : 0);
        std::fflush(stdout);
        return;
    }
    if (line.rfind("edittext ", 0) == 0) {
        // What the edit field of a combo holds (the name being typed).
        const std::string name = line.substr(9);
        CControlUI* control = wnd ? FindShown(wnd->m_pm.GetRoot(), std::wstring(name.begin(), name.end())) : nullptr;
        auto* combo = control ? static_cast<CComboExUI*>(control->GetInterface(DUI_CTR_COMBOEX)) : nullptr;
        std::printf("edittext %s %s\n", name.c_str(), combo ? Utf8(combo->GetEditText()).c_str() : "-");
        std::fflush(stdout);
        return;
    }
    if (line == "hovertip") {
        // Whether the window shows a tooltip, and the text of the one under the pointer.
        std::printf("hovertip %d %s\n", wnd && wnd->m_pm.IsToolTipShown() ? 1 : 0,
                    wnd ? Utf8(wnd->m_pm.GetHoverToolTip()).c_str() : "-");
        std::fflush(stdout);
        return;
    }
    if (line == "selkey") {
        // The key the current page's key panel edits.
        CJunovaUSBDevice* page = wnd ? wnd->GetCurrentDevice() : nullptr;
        std::printf("selkey %d\n", page ? page->GetSelectedKey() : -2);
        std::fflush(stdout);
        return;
    }
    if (line == "profile") {
        // The profile document the current page works on.
        CJunovaUSBDevice* page = wnd ? wnd->GetCurrentDevice() : nullptr;
        std::printf("profile %s\n", page ? Utf8(page->GetProfileFileName()).c_str() : "-");
        std::fflush(stdout);
        return;
    }
    if (line.rfind("text ", 0) == 0) {
        const std::string name = line.substr(5);
        CControlUI* control = FindNamed(wnd, name);
        std::printf("text %s %s\n", name.c_str(), control ? Utf8(control->GetText()).c_str() : "-");
        std::fflush(stdout);
        return;
    }
    if (line.rfind("value ", 0) == 0) {
        // A shown slider's value, or a shown option's state (1 selected).
        const std::string name = line.substr(6);
        CControlUI* control = FindNamed(wnd, name);
        auto* progress = dynamic_cast<CProgressUI*>(control);
        auto* option = dynamic_cast<COptionUI*>(control);
        if (progress)
            std::printf("value %s %d\n", name.c_str(), progress->GetValue());
        else if (option)
            std::printf("value %s %d\n", name.c_str(), option->IsSelected() ? 1 : 0);
        else
            std::printf("value %s none\n", name.c_str());
        std::fflush(stdout);
        return;
    }
    if (line.rfind("rect ", 0) == 0) {
        // A shown control's screen rectangle: left top right bottom.
        const std::string name = line.substr(5);
        CControlUI* control = FindNamed(wnd, name);
        if (Placed(wnd, control)) {
            RECT rc = control->GetPos();
            POINT a{rc.left, rc.top}, b{rc.right, rc.bottom};
            ClientToScreen(wnd->GetHWND(), &a);
            ClientToScreen(wnd->GetHWND(), &b);
            std::printf("rect %s %d %d %d %d\n", name.c_str(), static_cast<int>(a.x), static_cast<int>(a.y),
                        static_cast<int>(b.x), static_cast<int>(b.y));
        } else {
            std::printf("rect %s none\n", name.c_str());
        }
        std::fflush(stdout);
        return;
    }
    if (line == "power") {
        const std::vector<CJunovaUSBDevice*> mice = wnd ? wnd->Pages(shell::CMainWnd::kMousePages) : std::vector<CJunovaUSBDevice*>{};
        if (mice.empty())
            std::printf("power none\n");
        else
            std::printf("power %d %d\n", mice.front()->GetPowerLevel(), mice.front()->GetPowerState());
        std::fflush(stdout);
        return;
    }
    if (line.rfind("window ", 0) == 0) {
        // A top-level window of this process by class: its middle on the screen.
        const std::string cls = line.substr(7);
        HWND h = FindWindowW(std::wstring(cls.begin(), cls.end()).c_str(), nullptr);
        RECT rc{};
        if (h && IsWindowVisible(h) && GetWindowRect(h, &rc))
            std::printf("window %s %d %d\n", cls.c_str(), static_cast<int>((rc.left + rc.right) / 2),
                        static_cast<int>((rc.top + rc.bottom) / 2));
        else
            std::printf("window %s none\n", cls.c_str());
        std::fflush(stdout);
        return;
    }
    if (line == "updaterows") {
        // The rows of the open settings window: name:installed version:state each.
        HWND h = FindWindowW(L"SetWnd", nullptr);
        auto* set = h ? dynamic_cast<CSetWnd*>(reinterpret_cast<CWindowWnd*>(GetWindowLongPtrW(h, GWLP_USERDATA))) : nullptr;
        std::string rows;
        for (int i = 0; set && i < set->GetRowCount(); ++i) {
            const UpdateInfo info = set->GetUpdateResult(i);
            rows += " " + Utf8(info.name) + ":" + Utf8(info.currentVersionText) + ":" + std::to_string(set->GetRowState(i));
        }
        std::printf("updaterows%s\n", set ? (rows.empty() ? " -" : rows.c_str()) : " none");
        std::fflush(stdout);
        return;
    }
    if (line.rfind("wpos ", 0) == 0) {
        // "wpos CLASS NAME N": the middle of the N-th shown control of that name in the
        // top-level window of that class (a popup of the program's own).
        std::istringstream in(line.substr(5));
        std::string cls, name;
        int n = 0;
        in >> cls >> name >> n;
        HWND h = nullptr;
        const std::vector<CControlUI*> found = ShownInWindow(cls, name, false, h);
        if (n >= 0 && n < static_cast<int>(found.size()) && found[n]->GetPos().right > found[n]->GetPos().left) {
            const RECT& rc = found[n]->GetPos();
            POINT p{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
            ClientToScreen(h, &p);
            std::printf("wpos %s %s %d %d %d\n", cls.c_str(), name.c_str(), n, static_cast<int>(p.x), static_cast<int>(p.y));
        } else {
            std::printf("wpos %s %s %d none\n", cls.c_str(), name.c_str(), n);
        }
        std::fflush(stdout);
        return;
    }
    if (line.rfind("wrect ", 0) == 0) {
        // "wrect CLASS NAME": the screen rectangle (left top right bottom) of the first shown
        // control of that name in the shown top-level window of that class, laid out as drawn.
        std::istringstream in(line.substr(6));
        std::string cls, name;
        in >> cls >> name;
        HWND h = nullptr;
        const std::vector<CControlUI*> found = ShownInWindow(cls, name, true, h);
        if (!found.empty() && found[0]->GetPos().right > found[0]->GetPos().left) {
            const RECT& rc = found[0]->GetPos();
            POINT a{rc.left, rc.top}, b{rc.right, rc.bottom};
            ClientToScreen(h, &a);
            ClientToScreen(h, &b);
            std::printf("wrect %s %s %d %d %d %d\n", cls.c_str(), name.c_str(), static_cast<int>(a.x),
                        static_cast<int>(a.y), static_cast<int>(b.x), static_cast<int>(b.y));
        } else {
            std::printf("wrect %s %s none\n", cls.c_str(), name.c_str());
        }
        std::fflush(stdout);
        return;
    }
    if (line.rfind("wtext ", 0) == 0) {
        // "wtext CLASS NAME": the text of the first shown control of that name in the shown
        // top-level window of that class (a message box's words).
        std::istringstream in(line.substr(6));
        std::string cls, name;
        in >> cls >> name;
        HWND h = nullptr;
        const std::vector<CControlUI*> found = ShownInWindow(cls, name, false, h);
        std::printf("wtext %s %s %s\n", cls.c_str(), name.c_str(), found.empty() ? "-" : Utf8(found[0]->GetText()).c_str());
        std::fflush(stdout);
        return;
    }
    if (line.rfind("menupos ", 0) == 0) {
        // An item of the open menu.
        const std::string name = line.substr(8);
        HWND h = FindWindowW(L"MenuWnd", nullptr);
        auto* menu = h ? dynamic_cast<CMenuWnd*>(reinterpret_cast<CWindowWnd*>(GetWindowLongPtrW(h, GWLP_USERDATA))) : nullptr;
        CControlUI* item = menu ? menu->GetManager()->FindControl(std::wstring(name.begin(), name.end()).c_str()) : nullptr;
        // Until its first layout the item has no place: answering then would name the menu's corner.
        if (item && IsWindowVisible(h) && item->GetPos().right > item->GetPos().left) {
            const RECT& rc = item->GetPos();
            POINT p{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
            ClientToScreen(h, &p);
            std::printf("menupos %s %d %d\n", name.c_str(), static_cast<int>(p.x), static_cast<int>(p.y));
        } else {
            std::printf("menupos %s none\n", name.c_str());
        }
        std::fflush(stdout);
        return;
    }
    if (line == "showings") {
        std::printf("showings %d\n", Showings().load());
        std::fflush(stdout);
        return;
    }
    if (line.rfind("clicks ", 0) == 0) {
        const std::string name = line.substr(7);
        std::printf("clicks %s %d\n", name.c_str(), Clicks().Count(std::wstring(name.begin(), name.end())));
        std::fflush(stdout);
        return;
    }
    if (line.rfind("click ", 0) == 0) {
        // A click notification of the named control, delivered from the message loop as a
        // click would be (for controls a test cannot reach with the pointer).
        const std::string name = line.substr(6);
        static CControlUI standIn;
        CControlUI* control = wnd ? wnd->m_pm.FindControl(std::wstring(name.begin(), name.end()).c_str()) : nullptr;
        if (!control) {
            standIn.SetName(std::wstring(name.begin(), name.end()).c_str());
            control = &standIn;
        }
        std::printf("click %s sent\n", name.c_str());
        std::fflush(stdout);
        if (wnd) wnd->m_pm.SendNotify(control, L"click", 0, 0, true);
        return;
    }
    if (line == "kind") {
        // The current page's device kind (-1 without one).
        CJunovaUSBDevice* page = wnd ? wnd->GetCurrentDevice() : nullptr;
        std::printf("kind %d\n", page ? page->GetDeviceKind() : -1);
        std::fflush(stdout);
        return;
    }
    if (line == "bar") {
        // The device bar in order, each entry as kind:shown:selected, then the kind of the
        // page the page tabs show (-1 for none).
        std::string out;
        auto* bar = wnd ? static_cast<CContainerUI*>(wnd->m_pm.FindControl(L"device_select_layout")) : nullptr;
        for (int i = 0; bar && i < bar->GetCount(); ++i) {
            auto* entry = dynamic_cast<CDeviceOptionUI*>(bar->GetItemAt(i));
            if (!entry) continue;
            out += " " + std::to_string(entry->GetDeviceKind()) + ":" + (entry->IsShown() ? "1" : "0") + ":" +
                   (entry->IsSelected() ? "1" : "0");
        }
        auto* pages = wnd ? dynamic_cast<CTabLayoutUI*>(wnd->m_pm.FindControl(L"device_switch")) : nullptr;
        auto* page = pages ? dynamic_cast<CJunovaUSBDevice*>(pages->GetItemAt(pages->GetCurSel())) : nullptr;
        std::printf("bar%s page %d\n", out.c_str(), page ? page->GetDeviceKind() : -1);
        std::fflush(stdout);
        return;
    }
    if (line.rfind("shownrows ", 0) == 0) {
        // How many rows of a shown list are shown.
        const std::string name = line.substr(10);
        CControlUI* control = wnd ? FindShown(wnd->m_pm.GetRoot(), std::wstring(name.begin(), name.end())) : nullptr;
        auto* list = dynamic_cast<CListUI*>(control);
        int shown = 0;
        for (int i = 0; list && i < list->GetCount(); ++i)
            if (Shown(list->GetItemAt(i))) ++shown;
        std::printf("shownrows %s %d\n", name.c_str(), list ? shown : -1);
        std::fflush(stdout);
        return;
    }
    if (line == "boards") {
        // Each screen drawing board the main window lists: mapped (1/0), its screen rectangle
        // and how many of its cells are lit.
        std::string out;
        for (ScreenWnd* board : wnd ? wnd->ScreenWindows() : std::vector<ScreenWnd*>{}) {
            RECT rc{};
            GetWindowRect(board->GetHWND(), &rc);
            int lit = 0;
            const ScreenPixel* cells = board->Canvas();
            for (int i = 0; i < 320 * 172; ++i) lit += cells[i].lit == 1 ? 1 : 0;
            out += " " + std::to_string(IsWindowVisible(board->GetHWND()) ? 1 : 0) + " " + std::to_string(rc.left) + " " +
                   std::to_string(rc.top) + " " + std::to_string(rc.right) + " " + std::to_string(rc.bottom) + " " +
                   std::to_string(lit);
        }
        std::printf("boards%s\n", out.empty() ? " none" : out.c_str());
        std::fflush(stdout);
        return;
    }
    if (line.rfind("pos ", 0) != 0) return;
    const std::string name = line.substr(4);
    CControlUI* control = FindNamed(wnd, name);
    if (!Placed(wnd, control)) {
        std::printf("pos %s none\n", name.c_str());
    } else {
        const RECT& rc = control->GetPos();
        POINT p{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
        ClientToScreen(wnd->GetHWND(), &p);
        std::printf("pos %s %d %d\n", name.c_str(), static_cast<int>(p.x), static_cast<int>(p.y));
    }
    std::fflush(stdout);
}

}  // namespace

void ServeControlPositions(shell::CorvaneApp& app)
{
    CountShowings();
    if (shell::CMainWnd* wnd = app.Window()) wnd->m_pm.AddNotifier(&Clicks());
    auto input = std::make_shared<std::string>();
    Win32AddLoopFd(0, [&app, input] {
        char buf[512];
        const ssize_t n = ::read(0, buf, sizeof buf);
        if (n <= 0) {
            Win32RemoveLoopFd(0);
            return;
        }
        input->append(buf, static_cast<std::size_t>(n));
        for (std::size_t nl; (nl = input->find('\n')) != std::string::npos;) {
            const std::string line = input->substr(0, nl);
            input->erase(0, nl + 1);
            Answer(app, line);
        }
    });
}

}  // namespace e2e
