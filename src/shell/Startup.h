// Corvane's start-up and teardown around the main window's message loop.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/wintypes.h"

namespace shell {

class CMainWnd;

// The private font files, relative to the program folder, in loading order.
inline constexpr const wchar_t* kFontFiles[] = {
    L"Font/Simplified_Chinese.ttf", L"Font/Talvoren-Regular.otf",  L"Font/NotoSansThai-Regular.ttf",
    L"Font/NotoSansCJKtc-Regular.otf", L"Font/MiSans-Regular.ttf", L"Font/MiSans-Demibold.ttf",
    L"Font/MiSans-Semibold.ttf",       L"Font/MiSans-Light.ttf"};

// One private font file of the program folder, made available to this process. The fonts stay
// for the life of the process: the font configuration has no way to take one back, and the
// program only unloads at exit.
class FontResourceLoader {
public:
    FontResourceLoader();
    // Appends the relative name to the program folder and adds that file; false when it cannot.
    bool Load(const wchar_t* relativeName);
    void Unload();
    const std::wstring& Path() const { return m_path; }

private:
    std::wstring m_path;
    bool m_loaded = false;
};

// Skin resources and the control factory's classes (before any window is built).
void SetupResources();

class CorvaneApp {
public:
    CorvaneApp();
    ~CorvaneApp();
    CorvaneApp(const CorvaneApp&) = delete;
    CorvaneApp& operator=(const CorvaneApp&) = delete;

    // Everything up to the created main window. True when the message loop should run; false
    // when the program ends at once (another instance runs, or a step failed), with nothing
    // left to tear down but what Teardown handles.
    bool Start();
    // The message loop, until the window ends it.
    void Run();
    // Deletes the window and releases what Start took. Returns the exit code (always 0).
    int Teardown();

    CMainWnd* Window() const { return m_window.get(); }
    // The steps Start took, in order (for the start-up trace and tests).
    const std::vector<std::string>& Steps() const { return m_steps; }
    // Number of font files that could be added.
    int LoadedFonts() const { return m_loadedFonts; }

private:
    std::vector<std::string> m_steps;
    std::unique_ptr<CMainWnd> m_window;
    HANDLE m_mutex = nullptr;
    // Without the bus: the lock files that keep this the only instance, the runtime folder's and
    // the config folder's (-1 where none is held).
    int m_instanceLocks[2] = {-1, -1};
    int m_loadedFonts = 0;
};

// The whole program: Start, Run, Teardown.
int RunCorvane();

}  // namespace shell
