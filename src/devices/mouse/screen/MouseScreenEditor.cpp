// The mouse page's screen editor: the editor bound to the page's controls, folders, screen
// image and transport, its upload step on the page's light thread, and the small control that
// runs the light thread's display work on the UI thread.
#include <deque>
#include <mutex>

#include "devices/mouse/JunovaMouseDevice.h"
#include "devices/mouse/screen/ScreenEditor.h"
#include "platform/dui/UICombo.h"

namespace {

constexpr UINT kPumpTimer = 2101;

// Runs work queued from any thread on the UI thread, through a one-shot timer of its own. It
// lives in the page's tree, so the page deletes it; the queue outlives nothing it refers to:
// the page stops its light thread before its editor goes.
class CScreenWorkPumpUI : public CControlUI {
public:
    LPCTSTR GetClass() const override { return L"ScreenWorkPumpUI"; }
    void Post(std::function<void()> work) {
        {
            std::lock_guard lock(m_lock);
            m_work.push_back(std::move(work));
        }
        if (m_pManager != nullptr) m_pManager->SetTimer(this, kPumpTimer, 1);
    }
    void DoEvent(TEventUI& event) override {
        if (event.Type == UIEVENT_TIMER && event.wParam == kPumpTimer) {
            if (m_pManager != nullptr) m_pManager->KillTimer(this, kPumpTimer);
            std::deque<std::function<void()>> work;
            {
                std::lock_guard lock(m_lock);
                work.swap(m_work);
            }
            for (auto& w : work) w();
            return;
        }
        CControlUI::DoEvent(event);
    }

private:
    std::mutex m_lock;
    std::deque<std::function<void()>> m_work;
};

}  // namespace

CScreenEditor& CJunovaMouseDevice::ScreenEditor()
{
    if (m_screenEditor)
        return *m_screenEditor;
    auto* pump = new CScreenWorkPumpUI();
    pump->SetVisible(false);
    Add(pump);
    CScreenEditor::Hooks hooks;
    hooks.manager = m_pManager;
    hooks.find = [this](const wchar_t* name) { return Control(name); };
    hooks.userFolder = [this] { return std::wstring(GetUserFolder().GetData()); };
    hooks.defaultFolder = [this] { return std::wstring(GetDefaultDataFolder().GetData()); };
    hooks.frameInterval = [this] { return GetFrameInterval(); };
    hooks.writeScreenSettings = [this](int oledMode, int pictureCount) {
        m_commands.ScreenImage()[6] = static_cast<std::uint8_t>(oledMode);
        m_commands.ScreenImage()[7] = static_cast<std::uint8_t>(pictureCount);
        return WriteSettings(0, 0, 1, 0, 0);
    };
    hooks.postToUi = [pump](std::function<void()> work) { pump->Post(std::move(work)); };
    hooks.translate = [this](const wchar_t* id) { return std::wstring(Translate(id).GetData()); };
    hooks.uploadState = &m_uploadState;
    hooks.transport = &m_transport;
    m_screenEditor = std::make_unique<CScreenEditor>(std::move(hooks));
    SetScreenUploadStep([this] { m_screenEditor->UploadStep(m_lightThread.GetStopEvent()); });
    return *m_screenEditor;
}

void CJunovaMouseDevice::OnScreenModeChanged()
{
    auto* combo = dynamic_cast<CComboUI*>(Control(L"Screen_mode_combo_Select"));
    if (combo == nullptr || !m_screenEditor || m_screenEditor->GetScreenWnd() == nullptr)
        return;
    const int item = combo->GetCurSel();
    if (item < 0)
        return;
    SetScreenMode(item);
    m_commands.ScreenImage()[6] = static_cast<std::uint8_t>(item);
    WriteSettings(0, 0, 1, 0, 0);
}
