// A device page that records what the panels ask of it, with the time of the test's host.
#pragma once

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "panels/DeviceOption.h"
#include "platform/win32/window.h"

namespace paneltest {

// Each logging override appends a Call stamped by clock and by the calling thread. The remaining
// overrides only return or store the public fields a test sets, such as linkUp, powerLevel or
// selectPanel.
class FakePage : public IDevicePage {
public:
    struct Call {
        unsigned time;
        std::string what;
        std::thread::id thread;
    };

    // Every recorded time stays 0 until a test assigns its host's clock here.
    std::function<unsigned()> clock = [] { return 0u; };
    std::vector<Call> calls;
    CHidTransport transport;
    int linkUp = 1;
    int powerLevel = 0;
    int hovered = 1;
    HWND host = nullptr;
    int listIndex = 3;
    CControlUI* selectPanel = nullptr;
    CDeviceOptionUI* listItem = nullptr;

    // The comma operator logs "link?" first and then yields linkUp.
    int IsWirelessLinkUp() override { return Log("link?"), linkUp; }
    void OnDeviceOpened() override { Log("opened"); }
    int GetPowerLevel() override { return powerLevel; }
    HWND GetHostWindow() override { return host; }
    int GetListIndex() override { return listIndex; }
    void OnSyncRequest() override { Log("sync"); }
    void OnTimer1003() override { Log("1003"); }
    void OnTimer1004() override { Log("1004"); }
    void QueryPowerStatus() override { Log("power"); }
    CControlUI* GetSelectPanel() override { return selectPanel; }
    void SendLedFrame() override { Log("frame"); }
    int IsWindowHovered() override { return hovered; }
    // Stores the item without logging, so it never shows up in calls.
    void SetListItem(CDeviceOptionUI* item) override { listItem = item; }
    CHidTransport& GetCommandTransport() override { return transport; }

    // The calls of one kind, as times.
    std::vector<unsigned> Times(const std::string& what) const {
        std::vector<unsigned> out;
        for (const Call& c : calls)
            if (c.what == what) out.push_back(c.time);
        return out;
    }

private:
    void Log(const char* what) { calls.push_back({clock(), what, std::this_thread::get_id()}); }
};

// A window of this thread that records the messages sent to it.
class MessageSink {
public:
    struct Message {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
    };
    // Only one sink can be current, because Current is a single static. A second sink replaces the
    // first, and destroying either one clears it. RegisterClassExW's result is not checked, so a
    // later sink creates its window from the class already registered.
    MessageSink() {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &MessageSink::Proc;
        wc.lpszClassName = L"PanelTestSink";
        RegisterClassExW(&wc);
        m_hwnd = CreateWindowExW(0, L"PanelTestSink", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        Current() = this;
    }
    ~MessageSink() {
        DestroyWindow(m_hwnd);
        Current() = nullptr;
    }
    HWND Hwnd() const { return m_hwnd; }
    std::vector<Message> messages;

private:
    static MessageSink*& Current() {
        static MessageSink* current = nullptr;
        return current;
    }
    // Records only messages at or above WM_USER while a sink is current, so system messages such
    // as those of window creation are left out. Messages sent from this thread are recorded at
    // once; posted ones are recorded only when this thread's message loop dispatches them.
    static LRESULT Proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
        if (msg >= WM_USER && Current()) Current()->messages.push_back({msg, w, l});
        return DefWindowProcW(hwnd, msg, w, l);
    }
    HWND m_hwnd = nullptr;
};

}  // namespace paneltest
