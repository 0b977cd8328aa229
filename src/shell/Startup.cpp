#include "shell/Startup.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "devices/JunovaUSBDevice.h"
#include "panels/PanelControls.h"
#include "platform/dui/UIControlFactory.h"
#include "platform/dui/UIRender.h"
#include "platform/win32/bus.h"
#include "platform/win32/win32.h"
#include "shell/MainWnd.h"
#include "shell/ShellMessages.h"
#include "update/UpdateInfoListItemUI.h"
#include "update/UpdateService.h"
// Last: the X headers define names such as None.
#include "platform/dui/UIHostX11.h"

namespace shell {
namespace {

CControlUI* CreateUpdateRow() { return new CUpdateInfoListItemUI(); }

std::wstring ProgramFolder()
{
    return Win32ProgramFolder() + L'/';
}

enum class InstanceLock { held, taken, unavailable };

struct LockAttempt {
    InstanceLock result = InstanceLock::unavailable;
    std::string file;  // the lock that was taken, else the last one that could not be opened
    int error = 0;     // why that one could not be opened
};

// Opens and locks one lock file; a symlink or a folder in its place is never followed.
InstanceLock LockFile(const std::string& file, int& fd, int& error)
{
    fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        error = errno;
        return InstanceLock::unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return InstanceLock::held;
    error = errno;
    ::close(fd);
    fd = -1;
    return error == EWOULDBLOCK ? InstanceLock::taken : InstanceLock::unavailable;
}

// Without the bus a named mutex reaches no other process. The single instance is then kept by
// lock files in folders of this user's own: the runtime folder's and the config folder's, in
// that order. Every start tries both, so two starts meet at the config folder's lock even when
// one of them cannot open the runtime folder's (read-only, something else in its place, or a
// runtime folder of its own). The kernel drops a lock when its holder ends, crashed or not.
LockAttempt HoldInstanceLocks(int (&fds)[2])
{
    std::vector<std::string> folders;
    struct stat st {};
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::geteuid()) {
        folders.push_back(runtime);
        while (folders.front().size() > 1 && folders.front().back() == '/') folders.front().pop_back();
    }
    // The same folder named twice would hold its lock twice, and the second flock would fail.
    const std::string config = Win32ConfigFolder();
    struct stat cst {};
    const bool same = !folders.empty() && ::stat(config.c_str(), &cst) == 0 && cst.st_dev == st.st_dev &&
                      cst.st_ino == st.st_ino;
    if (!same) folders.push_back(config);

    LockAttempt attempt;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const std::string file = folders[i] + "/corvane.lock";
        int error = 0;
        switch (LockFile(file, fds[i], error)) {
        case InstanceLock::held:
            if (attempt.result != InstanceLock::held) attempt = {InstanceLock::held, file, 0};
            break;
        case InstanceLock::taken:
            for (int& fd : fds) {
                if (fd >= 0) ::close(fd);
                fd = -1;
            }
            return {InstanceLock::taken, file, 0};
        case InstanceLock::unavailable:
            if (attempt.result != InstanceLock::held) attempt = {InstanceLock::unavailable, file, error};
            break;
        }
    }
    return attempt;
}

}  // namespace

void SetupResources()
{
    CPaintManagerUI::SetResourceType(1);
    CPaintManagerUI::SetResourcePath((ProgramFolder() + L"skin/").c_str());
    CResourceManager::GetInstance()->LoadResource(L"res.xml", nullptr);
    RegisterPanelControls();
    CControlFactory* factory = CControlFactory::GetInstance();
    factory->RegistControl(kUpdateInfoListItemClass, CreateUpdateRow);
    // The base page, the pad's and the headset's; the mouse and keyboard pages come from the
    // main window's builder callback only.
    RegisterDevicePageControls();
}

FontResourceLoader::FontResourceLoader() : m_path(ProgramFolder()) {}

bool FontResourceLoader::Load(const wchar_t* relativeName)
{
    if (!relativeName) return false;
    m_path += relativeName;
    m_loaded = CRenderEngine::AddFontFile(m_path.c_str());
    return m_loaded;
}

void FontResourceLoader::Unload() { m_loaded = false; }

CorvaneApp::CorvaneApp() = default;

CorvaneApp::~CorvaneApp()
{
    if (m_window || m_mutex || m_instanceLocks[0] >= 0 || m_instanceLocks[1] >= 0) Teardown();
}

bool CorvaneApp::Start()
{
    // Without the bus the program still runs, alone: messages stay within the process.
    std::string busProblem;
    const bool busInstalled = bus::install_win32_bus(&busProblem);
    if (!busInstalled) {
        std::fprintf(stderr, "corvane: the message bus is not available (%s); Corvane runs without it\n",
                     busProblem.c_str());
    }
    m_steps.push_back("bus");
    if (UIInstallX11Host()) {
        m_steps.push_back("display");
    } else if (const char* display = std::getenv("DISPLAY"); display != nullptr && *display != '\0') {
        // Without it the program runs on, windowless: say why nothing shows.
        std::fprintf(stderr, "corvane: cannot open the X display %s; no window will show\n", display);
    }
    HookMessages().Register();
    m_steps.push_back("hook messages");

    for (const wchar_t* file : kFontFiles) {
        FontResourceLoader font;
        if (font.Load(file)) ++m_loadedFonts;
    }
    m_steps.push_back("fonts");

    const bool registered = RegisterAppMessage();
    wchar_t line[64];
    swprintf(line, 64, L"软件标示：%u", Messages().app.load());
    OutputDebugStringW(line);
    if (!registered) return false;
    m_steps.push_back("app message");

    m_mutex = CreateMutexW(nullptr, TRUE, kAppName);
    if (m_mutex && GetLastError() == ERROR_ALREADY_EXISTS) {
        DWORD recipients = BSM_APPLICATIONS;
        BroadcastSystemMessageW(BSF_POSTMESSAGE, &recipients, Messages().app.load(), 0, 1);
        m_steps.push_back("second instance");
        return false;
    }
    if (!busInstalled) {
        const LockAttempt lock = HoldInstanceLocks(m_instanceLocks);
        switch (lock.result) {
        case InstanceLock::held:
            break;
        case InstanceLock::taken:
            // Nothing can reach the running one to show its window: say why nothing shows.
            std::fprintf(stderr, "corvane: Corvane is already running (%s)\n", lock.file.c_str());
            OutputDebugStringA(("Corvane is already running (" + lock.file + ")\n").c_str());
            m_steps.push_back("second instance");
            return false;
        case InstanceLock::unavailable: {
            const std::string line =
                lock.file + ": " + std::strerror(lock.error) + "; a second Corvane is not kept out";
            std::fprintf(stderr, "corvane: %s\n", line.c_str());
            OutputDebugStringA((line + "\n").c_str());
            break;
        }
        }
    }
    m_steps.push_back("single instance");

    SetupResources();
    update::ProvideInstalledVersion();
    m_steps.push_back("resources");
    RegisterProgramMessages();
    m_steps.push_back("messages");

    m_window = std::make_unique<CMainWnd>();
    // Popup, visible, clip siblings and children, caption, system menu, minimise box.
    if (!m_window->Create(nullptr, kAppName, 0x96CA0000u, 0, 0, 0, 800, 572)) {
        OutputDebugStringW((L"main window not created: " + std::wstring(m_window->GetLastBuildError().GetData()))
                               .c_str());
        m_window.reset();
        return false;
    }
    // The first layout sends "windowinit" now, whichever host shows the window and whenever
    // it first paints: the workers start before the loop runs.
    m_window->m_pm.UpdateLayout();
    m_window->CenterWindow();
    m_steps.push_back("window");
    return true;
}

void CorvaneApp::Run() { CPaintManagerUI::MessageLoop(); }

int CorvaneApp::Teardown()
{
    if (m_window) {
        if (IsWindow(m_window->GetHWND())) {
            m_window->StopThreads();
            DestroyWindow(m_window->GetHWND());
        }
        m_window.reset();
    }
    CResourceManager::GetInstance()->Release();
    if (m_mutex) {
        CloseHandle(m_mutex);
        m_mutex = nullptr;
    }
    for (int& lock : m_instanceLocks) {
        if (lock >= 0) ::close(lock);
        lock = -1;
    }
    return 0;
}

int RunCorvane()
{
    CorvaneApp app;
    if (app.Start()) app.Run();
    return app.Teardown();
}

}  // namespace shell
