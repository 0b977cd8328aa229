// Menus, the plain message box and the file dialogs, on win32 windows with the off-screen host.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/dui/UIFileDialog.h"
#include "platform/dui/UIHostOffscreen.h"
#include "platform/dui/UIMenu.h"
#include "platform/dui/UIMessageBox.h"
#include "platform/win32/window.h"

namespace fs = std::filesystem;

namespace {

// Owner of the menus. A choice arrives as UIMSG_MENUCLICK carrying a MenuCmd pointer in wParam,
// and its name, check state and user data are recorded.
class OwnerWnd : public WindowImplBase {
public:
    LPCTSTR GetWindowClassName() const override { return L"DuiMenuOwner"; }
    // The skin is given as XML text itself rather than as a resource name.
    CDuiString GetSkinFile() override {
        return L"<Window size='300,200'><VerticalLayout bkcolor='#FF000000'/></Window>";
    }
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) override {
        if (uMsg == UIMSG_MENUCLICK) {
            auto* cmd = reinterpret_cast<MenuCmd*>(wParam);
            if (cmd != nullptr) {
                chosen.push_back(cmd->szName);
                checked.push_back(cmd->bChecked != FALSE);
                userData.push_back(cmd->szUserData);
            }
            // The record is released here through the paint manager's DeletePtr, after its fields
            // are copied, and this also happens when it is null.
            CPaintManagerUI::DeletePtr(cmd);
            bHandled = true;
        }
        return 0;
    }
    void OnFinalMessage(HWND) override {}
    std::vector<std::wstring> chosen;
    std::vector<bool> checked;
    std::vector<std::wstring> userData;
};

// Drains every queued message without blocking. It is used after actions whose effects are posted
// rather than sent.
void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Three items, each 24 high, giving a menu 72 high. Only light_sync is checkable, and only
// setwnd_menu carries user data ("s").
constexpr const wchar_t* kMenu =
    L"<Menu width='150' itemselectedbkcolor='#FF3399FF'>"
    L"<MenuElement name='setwnd_menu' text='Settings' height='24' userdata='s'/>"
    L"<MenuElement name='light_sync' text='Sync' height='24' checkable='true'/>"
    L"<MenuElement name='exit' text='Exit' height='24'/>"
    L"</Menu>";

class Menus : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(owner.Create(nullptr, L"owner", duistyle::kPopup, 0, 0, 0, 300, 200), nullptr);
    }
    // Destroys any menu still open, pumps so its posted messages are handled while the owner still
    // exists, and only then closes the owner.
    void TearDown() override {
        CMenuWnd::DestroyMenu();
        Pump();
        owner.Close(0);
        Pump();
    }
    // Returns nullptr when Init fails. The checks map, when given, supplies and receives the check
    // states of checkable items.
    CMenuWnd* Open(POINT at, DWORD align, std::map<CDuiString, bool>* checks = nullptr) {
        auto* menu = new CMenuWnd;
        if (!menu->Init(nullptr, kMenu, at, &owner.m_pm, checks, align)) return nullptr;
        return menu;
    }
    // Renders first so FindControl gives laid-out positions. It then clicks the item's centre and
    // pumps so that the posted UIMSG_MENUCLICK reaches the owner.
    void ClickItem(CMenuWnd* menu, const wchar_t* name) {
        auto* host = dynamic_cast<CUIHostOffscreen*>(menu->GetHost());
        ASSERT_NE(host, nullptr);
        host->Render();
        RECT rc = menu->GetManager()->FindControl(name)->GetPos();
        host->Click((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
        Pump();
    }
    OwnerWnd owner;
};

}  // namespace

TEST_F(Menus, choosing_an_item_posts_its_record_and_closes_the_menu) {
    CMenuWnd* menu = Open(POINT{100, 100}, eMenuAlignment_Left | eMenuAlignment_Top);
    ASSERT_NE(menu, nullptr);
    RECT rc = menu->GetWindowRect();
    // With left and top alignment, the menu's top-left corner sits at the given point.
    EXPECT_EQ(rc.left, 100);
    EXPECT_EQ(rc.top, 100);
    EXPECT_EQ(rc.bottom - rc.top, 72);  // three items of 24
    EXPECT_EQ(CMenuWnd::GetOpenMenus().size(), 1u);
    ClickItem(menu, L"setwnd_menu");
    ASSERT_EQ(owner.chosen.size(), 1u);
    EXPECT_EQ(owner.chosen[0], L"setwnd_menu");
    EXPECT_EQ(owner.userData[0], L"s");
    // Choosing an item also closes the menu.
    EXPECT_TRUE(CMenuWnd::GetOpenMenus().empty());
}

TEST_F(Menus, keys_choose_and_a_click_outside_closes) {
    CMenuWnd* menu = Open(POINT{100, 100}, eMenuAlignment_Left | eMenuAlignment_Top);
    ASSERT_NE(menu, nullptr);
    auto* host = dynamic_cast<CUIHostOffscreen*>(menu->GetHost());
    ASSERT_NE(host, nullptr);
    // The menu holds the mouse capture, which lets it see the click outside it further down.
    EXPECT_TRUE(host->IsCaptured());
    host->KeyDown(0x28);  // down: first item
    host->KeyDown(0x28);
    // Two Downs move to the second item, light_sync, and 0x0D (Enter) chooses it.
    host->KeyDown(0x0D);
    Pump();
    ASSERT_EQ(owner.chosen.size(), 1u);
    EXPECT_EQ(owner.chosen[0], L"light_sync");

    menu = Open(POINT{100, 100}, eMenuAlignment_Left | eMenuAlignment_Top);
    ASSERT_NE(menu, nullptr);
    host = dynamic_cast<CUIHostOffscreen*>(menu->GetHost());
    // The point x = -20 is outside the menu window: the menu closes and nothing is chosen.
    host->LButtonDown(-20, 5);
    Pump();
    EXPECT_TRUE(CMenuWnd::GetOpenMenus().empty());
    EXPECT_EQ(owner.chosen.size(), 1u);
}

TEST_F(Menus, alignment_puts_the_menu_on_the_other_side_of_the_point) {
    CMenuWnd* menu = Open(POINT{500, 400}, eMenuAlignment_Right | eMenuAlignment_Bottom);
    ASSERT_NE(menu, nullptr);
    RECT rc = menu->GetWindowRect();
    // Right and bottom alignment put the point at the menu's bottom-right corner.
    EXPECT_EQ(rc.right, 500);
    EXPECT_EQ(rc.bottom, 400);
    // A point near the screen's corner keeps the menu on the screen.
    CMenuWnd::DestroyMenu();
    Pump();
    // A point 5 pixels from the screen's corner; a 150 by 72 menu placed there would overflow
    // without adjustment.
    menu = Open(POINT{GetSystemMetrics(0) - 5, GetSystemMetrics(1) - 5}, eMenuAlignment_Left | eMenuAlignment_Top);
    ASSERT_NE(menu, nullptr);
    rc = menu->GetWindowRect();
    EXPECT_LE(rc.right, GetSystemMetrics(0));
    EXPECT_LE(rc.bottom, GetSystemMetrics(1));
}

TEST_F(Menus, checkable_items_follow_and_update_the_check_map) {
    std::map<CDuiString, bool> checks{{L"light_sync", true}};
    CMenuWnd* menu = Open(POINT{10, 10}, eMenuAlignment_Left | eMenuAlignment_Top, &checks);
    ASSERT_NE(menu, nullptr);
    ClickItem(menu, L"light_sync");
    ASSERT_EQ(owner.chosen.size(), 1u);
    // The item was checked in the map, so the click unchecks it, reports false and writes false
    // back to the map.
    EXPECT_FALSE(owner.checked[0]);
    EXPECT_FALSE(checks[L"light_sync"]);
}

TEST_F(Menus, a_menu_that_cannot_be_built_reports_false) {
    auto* menu = new CMenuWnd;
    // An unknown element makes the build fail. Init then returns false and registers no open menu.
    EXPECT_FALSE(menu->Init(nullptr, L"<Menu><Nonsense/></Menu>", POINT{0, 0}, &owner.m_pm));
    EXPECT_TRUE(CMenuWnd::GetOpenMenus().empty());
}

TEST(MessageBox, answered_by_injection) {
    std::vector<std::wstring> seen;
    // The responder stands in for the shown box. It answers IDYES to yes/no boxes and IDOK to all
    // others.
    UISetMessageBoxResponder([&](HWND, const std::wstring& text, const std::wstring& caption, UINT type) {
        seen.push_back(caption + L"|" + text);
        return (type & 0x0F) == MB_YESNO ? IDYES : IDOK;
    });
    EXPECT_EQ(MessageBoxW(nullptr, L"Headset library missing", L"Corvane", MB_OK | MB_ICONERROR), IDOK);
    // A null caption is expected to become "Error".
    EXPECT_EQ(MessageBoxW(nullptr, L"Update now?", nullptr, MB_YESNO), IDYES);
    // Reset so that later tests show the real box window.
    UISetMessageBoxResponder(nullptr);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], L"Corvane|Headset library missing");
    EXPECT_EQ(seen[1], L"Error|Update now?");
    // The answer given when a box is closed without a button: IDOK for an OK box, IDNO for yes/no
    // and IDCANCEL for OK/cancel.
    EXPECT_EQ(UIMessageBoxCloseResult(MB_OK), IDOK);
    EXPECT_EQ(UIMessageBoxCloseResult(MB_YESNO), IDNO);
    EXPECT_EQ(UIMessageBoxCloseResult(MB_OKCANCEL), IDCANCEL);
}

namespace {

class FileDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // A separate folder per process id, holding one existing file, profile.json.
        dir = fs::temp_directory_path() / ("dui_fd_" + std::to_string(getpid()));
        fs::create_directories(dir);
        std::ofstream(dir / "profile.json") << "{}";
        std::memset(&ofn, 0, sizeof(ofn));
        ofn.lStructSize = kOpenFileNameLegacySize;
        // Pairs of description and pattern, each ending in a null character. The literal's own
        // terminator supplies the final, empty entry.
        ofn.lpstrFilter = L"Profile Files(*.json)\0*.json;\0";
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = buffer;
        // Equal to the number of elements in buffer, so the size check sees the whole buffer.
        ofn.nMaxFile = 26261;
        ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_READONLY;
        // A "*.*" default extension is never appended, as save_adds_a_plain_default_extension_only
        // shows.
        ofn.lpstrDefExt = L"*.*";
    }
    void TearDown() override {
        UISetFileDialogResponder(nullptr);
        fs::remove_all(dir);
    }
    // Installs a responder in place of the dialog. It stores the request, hands back the given
    // path and reports ok; passing false acts as Cancel.
    void Answer(const fs::path& path, bool ok = true) {
        UISetFileDialogResponder([this, path, ok](const UIFileDialogRequest& r, std::wstring& out) {
            request = r;
            out = fs::path(path).wstring();
            return ok;
        });
    }
    fs::path dir;
    OPENFILENAMEW ofn{};
    wchar_t buffer[26261] = {};
    UIFileDialogRequest request;
};

}  // namespace

TEST_F(FileDialogs, open_returns_an_existing_file_with_its_offsets) {
    Answer(dir / "profile.json");
    ASSERT_TRUE(GetOpenFileNameW(&ofn));
    const std::wstring full = (dir / "profile.json").wstring();
    EXPECT_EQ(std::wstring(buffer), full);
    // nFileOffset indexes the file name inside buffer, and nFileExtension indexes the text after
    // the last dot.
    EXPECT_EQ(std::wstring(buffer + ofn.nFileOffset), L"profile.json");
    EXPECT_EQ(std::wstring(buffer + ofn.nFileExtension), L"json");
    ASSERT_EQ(request.filters.size(), 1u);
    EXPECT_EQ(request.filters[0].first, L"Profile Files(*.json)");
    // The pattern is kept exactly as given, including its trailing ';'.
    EXPECT_EQ(request.filters[0].second, L"*.json;");
    EXPECT_FALSE(request.save);
    EXPECT_EQ(request.flags, ofn.Flags);
}

TEST_F(FileDialogs, refusals_leave_the_buffer_alone) {
    // Cancel.
    Answer(dir / "profile.json", false);
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    // A cancel reports no extended error, which tells it apart from the failures below.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(buffer[0], L'\0');
    // A file that must exist and does not.
    Answer(dir / "missing.json");
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    // With OFN_FILEMUSTEXIST set, a path that does not exist fails as an invalid file name.
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_INVALIDFILENAME));
    EXPECT_EQ(buffer[0], L'\0');
    // A path longer than the caller's buffer.
    Answer(dir / "profile.json");
    // Only 8 elements, which is shorter than the full path.
    ofn.nMaxFile = 8;
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
    EXPECT_EQ(buffer[0], L'\0');
    // A structure of an unknown size.
    ofn.nMaxFile = 26261;
    // A structure size the dialog does not know is refused before anything is asked.
    ofn.lStructSize = 12;
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
}

TEST_F(FileDialogs, save_with_the_open_flags_can_create_a_new_file) {
    // The program opens its save dialogs with OFN_FILEMUSTEXIST too.
    Answer(dir / "export.json");
    // Saving ignores OFN_FILEMUSTEXIST, so a file that is not there yet is accepted.
    ASSERT_TRUE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(std::wstring(buffer), (dir / "export.json").wstring());
    EXPECT_TRUE(request.save);
}

TEST_F(FileDialogs, save_adds_a_plain_default_extension_only) {
    ofn.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST;
    ofn.lpstrDefExt = L"mac";
    Answer(dir / "macro1");
    ASSERT_TRUE(GetSaveFileNameW(&ofn));
    // A name without an extension gets the default: macro1 becomes macro1.mac.
    EXPECT_EQ(std::wstring(buffer), (dir / "macro1.mac").wstring());
    ofn.lpstrDefExt = L"*.*";
    Answer(dir / "macro2");
    ASSERT_TRUE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(std::wstring(buffer), (dir / "macro2").wstring());
    // A folder that does not exist fails the path check.
    Answer(dir / "nowhere" / "x.mac");
    // OFN_PATHMUSTEXIST fails the save because the folder "nowhere" does not exist.
    EXPECT_FALSE(GetSaveFileNameW(&ofn));
}

TEST(FileFilter, parsing_and_matching) {
    // Two description and pattern pairs.
    auto filters = UIParseFileFilter(L"Macro Files(*.mac)\0*.mac;\0All\0*.*\0");
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[1].second, L"*.*");
    // Matching ignores case, and ';' separates patterns. Both "*.*" and an empty pattern match any
    // name, and a null filter parses to nothing.
    EXPECT_TRUE(UIMatchesFilter(L"A.MAC", L"*.mac;"));
    EXPECT_FALSE(UIMatchesFilter(L"a.json", L"*.mac;"));
    EXPECT_TRUE(UIMatchesFilter(L"x.png", L"*.jpg;*.png"));
    EXPECT_TRUE(UIMatchesFilter(L"anything", L"*.*"));
    EXPECT_TRUE(UIMatchesFilter(L"anything", L""));
    EXPECT_TRUE(UIParseFileFilter(nullptr).empty());
}

namespace {

// Save dialogs that may replace a file: the user's yes or no to the question, per answer.
class OverwritePrompt : public FileDialogs {
protected:
    void SetUp() override {
        FileDialogs::SetUp();
        ofn.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
        // With "json" as the default extension, a typed "profile" resolves to the existing
        // profile.json.
        ofn.lpstrDefExt = L"json";
    }
    void TearDown() override {
        UISetMessageBoxResponder(nullptr);
        FileDialogs::TearDown();
    }
    // The responder gives the paths in turn; the message box says `replies` in turn.
    void Script(std::vector<fs::path> paths, std::vector<int> replies) {
        // Records the name the dialog offers on each call. Once the scripted paths run out it
        // returns false, which acts as Cancel.
        UISetFileDialogResponder([this, paths](const UIFileDialogRequest& r, std::wstring& out) {
            offered.push_back(r.fileName);
            if (offered.size() > paths.size()) return false;
            out = paths[offered.size() - 1].wstring();
            return true;
        });
        // Insists the question is a yes/no box. It answers IDNO after the scripted replies run
        // out.
        UISetMessageBoxResponder([this, replies](HWND, const std::wstring& text, const std::wstring&, UINT type) {
            questions.push_back(text);
            EXPECT_EQ(type & 0x0F, static_cast<UINT>(MB_YESNO));
            return questions.size() <= replies.size() ? replies[questions.size() - 1] : IDNO;
        });
    }
    std::vector<std::wstring> offered;
    std::vector<std::wstring> questions;
};

}  // namespace

TEST_F(OverwritePrompt, an_existing_file_is_replaced_only_after_a_yes) {
    const std::wstring existing = (dir / "profile.json").wstring();
    const std::wstring fresh = (dir / "fresh.json").wstring();
    // Yes: the existing file is returned.
    Script({dir / "profile.json"}, {IDYES});
    ASSERT_TRUE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(std::wstring(buffer), existing);
    ASSERT_EQ(questions.size(), 1u);
    // The question names the file.
    EXPECT_NE(questions[0].find(L"profile.json"), std::wstring::npos) << "the question names the file";

    // No: back to the dialog (with the declined name), where the user picks another file. The
    // default extension makes "profile" the existing file too.
    buffer[0] = L'\0';
    offered.clear();
    questions.clear();
    // "profile" resolves to the existing file, so the question is asked and answered No. The
    // dialog is then shown again, and the second path, fresh.json, is taken.
    Script({dir / "profile", dir / "fresh.json"}, {IDNO});
    ASSERT_TRUE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(std::wstring(buffer), fresh);
    EXPECT_EQ(questions.size(), 1u);
    ASSERT_EQ(offered.size(), 2u);
    // The dialog is reopened offering the declined name, already completed with its extension.
    EXPECT_EQ(offered[1], existing);

    // No, then cancel: nothing is returned.
    buffer[0] = L'\0';
    offered.clear();
    questions.clear();
    // After the No, the responder has no second path and cancels.
    Script({dir / "profile.json"}, {IDNO});
    EXPECT_FALSE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(buffer[0], L'\0');
}

TEST_F(OverwritePrompt, no_question_without_the_flag_for_a_new_file_or_when_opening) {
    struct Case {
        const char* what;
        bool save;
        DWORD flags;
        const char* file;
    } cases[] = {
        {"save without the flag", true, OFN_EXPLORER, "profile.json"},
        {"save of a new file", true, OFN_EXPLORER | OFN_OVERWRITEPROMPT, "new.json"},
        {"open with the flag", false, OFN_EXPLORER | OFN_OVERWRITEPROMPT, "profile.json"},
    };
    for (const Case& c : cases) {
        questions.clear();
        offered.clear();
        ofn.Flags = c.flags;
        // With no scripted replies, any question would get IDNO and then a cancel, which would
        // fail the return check below.
        Script({dir / c.file}, {});
        EXPECT_TRUE(c.save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn)) << c.what;
        EXPECT_EQ(std::wstring(buffer), (dir / c.file).wstring()) << c.what;
        EXPECT_TRUE(questions.empty()) << c.what;
    }
}

namespace {

// Drives the dialog window from inside its modal loop: posted to this helper window, each step
// types a name into the dialog and presses OK.
std::vector<std::wstring> g_names;
std::vector<size_t> g_dialogOpenAt;  // the steps that found the dialog open

// Finds the file dialog window by its class name and reads back the CWindowWnd pointer stored in
// its user data. It returns nullptr when there is no such window or the object is not a
// WindowImplBase.
WindowImplBase* OpenFileDialog() {
    HWND h = FindWindowW(L"FileDialogWnd", nullptr);
    return h != nullptr ? dynamic_cast<WindowImplBase*>(reinterpret_cast<CWindowWnd*>(GetWindowLongPtrW(h, GWLP_USERDATA)))
                        : nullptr;
}

// Step n, carried in wParam, types g_names[n] into the name field, clicks OK and posts step n + 1.
// A step past the end cancels. Each step that finds the dialog open is recorded.
LRESULT CALLBACK DriverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_USER + 1) return DefWindowProcW(hwnd, message, wParam, lParam);
    WindowImplBase* dialog = OpenFileDialog();
    // Once the dialog has gone, the chain stops without recording a step.
    if (dialog == nullptr) return 0;
    const size_t step = static_cast<size_t>(wParam);
    g_dialogOpenAt.push_back(step);
    if (step < g_names.size()) {
        dialog->m_pm.FindControl(L"fd_name")->SetText(g_names[step].c_str());
        dialog->m_pm.SendNotify(dialog->m_pm.FindControl(L"fd_ok"), DUI_MSGTYPE_CLICK);
        // Posted rather than run directly, so the next step comes on a later pass of the dialog's
        // loop, after the OK click has been handled.
        PostMessageW(hwnd, WM_USER + 1, step + 1, 0);
    } else {
        dialog->Close(IDCANCEL);
    }
    return 0;
}

}  // namespace

// The real dialog window, with no file responder. Step 0 types profile.json, is asked, answers No
// and stays open. Step 1 types "fresh", which becomes fresh.json and closes the dialog, so the
// post for step 2 finds no dialog and is not recorded.
TEST_F(OverwritePrompt, the_dialog_window_asks_and_stays_open_after_a_no) {
    UISetFileDialogResponder(nullptr);
    UISetMessageBoxResponder([this](HWND owner, const std::wstring& text, const std::wstring&, UINT) {
        questions.push_back(text);
        // The question belongs to the dialog window, which it keeps disabled meanwhile.
        EXPECT_EQ(owner, OpenFileDialog() != nullptr ? OpenFileDialog()->GetHWND() : nullptr);
        return IDNO;
    });
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DriverProc;
    wc.lpszClassName = L"FileDialogDriver";
    RegisterClassExW(&wc);
    HWND driver = CreateWindowExW(0, L"FileDialogDriver", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(driver, nullptr);
    g_names = {L"profile.json", L"fresh"};
    g_dialogOpenAt.clear();
    const std::wstring initialDir = dir.wstring();
    // ofn keeps only the pointer, so initialDir must outlive the call.
    ofn.lpstrInitialDir = initialDir.c_str();
    // Posted before the dialog opens and dispatched by the dialog's modal loop.
    PostMessageW(driver, WM_USER + 1, 0, 0);
    ASSERT_TRUE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(std::wstring(buffer), (dir / "fresh.json").wstring());
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find(L"profile.json"), std::wstring::npos);
    EXPECT_EQ(g_dialogOpenAt, (std::vector<size_t>{0, 1}));
    DestroyWindow(driver);
}

namespace {

// Runs a step inside the next modal loop: a message posted to this helper window.
std::function<void()> g_step;

// Runs g_step each time WM_USER + 2 arrives, on the thread of the modal loop that dispatches it.
LRESULT CALLBACK StepProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER + 2 && g_step) {
        g_step();
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND MakeStepWindow() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = StepProc;
    wc.lpszClassName = L"ModalStepDriver";
    RegisterClassExW(&wc);
    return CreateWindowExW(0, L"ModalStepDriver", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

TEST(MessageBox, closing_the_box_gives_the_result_of_its_type) {
    // No responder, so the real box window, class "PlainMessageBox", is shown.
    UISetMessageBoxResponder(nullptr);
    HWND driver = MakeStepWindow();
    ASSERT_NE(driver, nullptr);
    struct Case {
        const char* what;
        UINT type;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        int expected;
    } cases[] = {
        {"close command, OK box", MB_OK, WM_SYSCOMMAND, SC_CLOSE, 0, IDOK},
        {"close command, yes/no box", MB_YESNO, WM_SYSCOMMAND, SC_CLOSE, 0, IDNO},
        {"Alt+F4, yes/no box", MB_YESNO, WM_SYSKEYDOWN, VK_F4, (LPARAM{1} << 29) | 1, IDNO},
        {"close command, OK/cancel box", MB_OKCANCEL, WM_SYSCOMMAND, SC_CLOSE, 0, IDCANCEL},
    };
    for (const Case& c : cases) {
        // The step captures c by reference. This is only used while the MessageBoxW call for that
        // case is running.
        g_step = [&c] {
            HWND box = FindWindowW(L"PlainMessageBox", nullptr);
            ASSERT_NE(box, nullptr) << c.what;
            // The close request is sent synchronously to the box, inside its own loop.
            SendMessageW(box, c.message, c.wParam, c.lParam);
        };
        PostMessageW(driver, WM_USER + 2, 0, 0);
        EXPECT_EQ(MessageBoxW(nullptr, L"Replace it?", L"Corvane", c.type), c.expected) << c.what;
    }
    // A button gives its own answer.
    g_step = [] {
        HWND box = FindWindowW(L"PlainMessageBox", nullptr);
        ASSERT_NE(box, nullptr);
        auto* wnd = dynamic_cast<WindowImplBase*>(reinterpret_cast<CWindowWnd*>(GetWindowLongPtrW(box, GWLP_USERDATA)));
        ASSERT_NE(wnd, nullptr);
        // The first button of a yes/no box answers IDYES.
        wnd->m_pm.SendNotify(wnd->m_pm.FindControl(L"mb_btn1"), DUI_MSGTYPE_CLICK);
    };
    PostMessageW(driver, WM_USER + 2, 0, 0);
    EXPECT_EQ(MessageBoxW(nullptr, L"Replace it?", L"Corvane", MB_YESNO), IDYES);
    g_step = nullptr;
    DestroyWindow(driver);
}

namespace {

// Steps run one after another inside the dialog's modal loop, each on the open dialog.
std::vector<std::function<void(WindowImplBase&)>> g_dialogSteps;
std::vector<size_t> g_stepsRun;

// Step n, carried in wParam, runs g_dialogSteps[n] on the open dialog. When no dialog is found,
// nothing is recorded.
LRESULT CALLBACK DialogStepProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_USER + 3) return DefWindowProcW(hwnd, message, wParam, lParam);
    WindowImplBase* dialog = OpenFileDialog();
    const size_t step = static_cast<size_t>(wParam);
    if (dialog == nullptr) return 0;
    // Still open after the last step: a failure, closed so the test ends.
    if (step >= g_dialogSteps.size()) {
        dialog->Close(IDCANCEL);
        return 0;
    }
    g_stepsRun.push_back(step);
    // The next step is queued before this one runs, so it is in line even when this step ends the
    // dialog; it then finds no dialog and does nothing.
    PostMessageW(hwnd, WM_USER + 3, step + 1, 0);
    g_dialogSteps[step](*dialog);
    return 0;
}

// Gives "(none)" for a missing control, so a failed expectation prints something readable.
std::wstring ControlText(WindowImplBase& dialog, const wchar_t* name) {
    CControlUI* c = dialog.m_pm.FindControl(name);
    return c != nullptr ? c->GetText().Str() : L"(none)";
}

std::vector<std::wstring> Rows(WindowImplBase& dialog) {
    std::vector<std::wstring> rows;
    // Relies on fd_list existing and being a list.
    auto* list = static_cast<CListUI*>(dialog.m_pm.FindControl(L"fd_list")->GetInterface(DUI_CTR_LIST));
    for (int i = 0; i < list->GetCount(); ++i) rows.push_back(list->GetItemAt(i)->GetText().Str());
    return rows;
}

// Sets the text first and then sends the notification, such as "return", that makes the dialog act
// on it.
void Type(WindowImplBase& dialog, const wchar_t* name, const std::wstring& text, const wchar_t* then) {
    CControlUI* c = dialog.m_pm.FindControl(name);
    c->SetText(text.c_str());
    dialog.m_pm.SendNotify(c, then);
}

}  // namespace

TEST_F(FileDialogs, the_window_goes_to_a_typed_folder_and_says_why_it_stays_open) {
    UISetFileDialogResponder(nullptr);
    fs::create_directories(dir / "Sub");
    // The .txt file is left out by the *.json filter. The two json files sort ignoring case:
    // A.json, then b.json.
    for (const char* name : {"b.json", "A.json", "c.txt"}) std::ofstream(dir / "Sub" / name) << "{}";
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DialogStepProc;
    wc.lpszClassName = L"FileDialogSteps";
    RegisterClassExW(&wc);
    HWND driver = CreateWindowExW(0, L"FileDialogSteps", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(driver, nullptr);
    const std::wstring initialDir = dir.wstring();
    ofn.lpstrInitialDir = initialDir.c_str();
    g_dialogSteps = {
        [&](WindowImplBase& d) {
            EXPECT_EQ(ControlText(d, L"fd_title"), L"Open");
            EXPECT_EQ(ControlText(d, L"fd_folder"), dir.wstring());
            // The relative name is resolved against the current folder, dir.
            Type(d, L"fd_folder", L"Sub", DUI_MSGTYPE_RETURN);
            // Folders and matching files, by name whatever the case.
            EXPECT_EQ(Rows(d), (std::vector<std::wstring>{L"A.json", L"b.json"}));
            Type(d, L"fd_folder", (dir / "nowhere").wstring(), DUI_MSGTYPE_RETURN);
            EXPECT_EQ(ControlText(d, L"fd_status"), L"No such folder");
            // A folder that does not exist is refused, and the field goes back to the folder last
            // shown.
            EXPECT_EQ(ControlText(d, L"fd_folder"), (dir / "Sub").wstring());
        },
        [&](WindowImplBase& d) {
            // With OFN_FILEMUSTEXIST, a missing file keeps the dialog open and shows a status
            // line.
            Type(d, L"fd_name", L"missing.json", DUI_MSGTYPE_RETURN);
            EXPECT_EQ(ControlText(d, L"fd_status"), L"No such file");
        },
        [&](WindowImplBase& d) {
            // Still open; up again, where the sub-folder is listed.
            d.m_pm.SendNotify(d.m_pm.FindControl(L"fd_up"), DUI_MSGTYPE_CLICK);
            EXPECT_EQ(ControlText(d, L"fd_folder"), dir.wstring());
            // The folder row comes first, shown in brackets, followed by the matching file.
            EXPECT_EQ(Rows(d), (std::vector<std::wstring>{L"[Sub]", L"profile.json"}));
            // A relative path through a subfolder is accepted. It ends the dialog, so the post for
            // step 3 finds nothing.
            Type(d, L"fd_name", L"Sub/b.json", DUI_MSGTYPE_RETURN);
        },
    };
    g_stepsRun.clear();
    PostMessageW(driver, WM_USER + 3, 0, 0);
    ASSERT_TRUE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(std::wstring(buffer), (dir / "Sub" / "b.json").wstring());
    EXPECT_EQ(g_stepsRun, (std::vector<size_t>{0, 1, 2}));

    // The next dialog without a folder of its own starts where the last one ended; Escape cancels.
    ofn.lpstrInitialDir = nullptr;
    buffer[0] = L'\0';
    g_dialogSteps = {[&](WindowImplBase& d) {
        // With no folder of its own, the dialog opens in Sub, where the previous dialog ended.
        EXPECT_EQ(ControlText(d, L"fd_folder"), (dir / "Sub").wstring());
        auto* host = dynamic_cast<CUIHostOffscreen*>(d.GetHost());
        ASSERT_NE(host, nullptr);
        // 0x1B is Escape, which cancels the dialog.
        host->KeyDown(0x1B);
    }};
    g_stepsRun.clear();
    PostMessageW(driver, WM_USER + 3, 0, 0);
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(buffer[0], L'\0');
    EXPECT_EQ(g_stepsRun, (std::vector<size_t>{0}));
    // Cleared so that no step, each capturing test locals by reference, can run again.
    g_dialogSteps.clear();
    DestroyWindow(driver);
}
