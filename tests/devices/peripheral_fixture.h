// The mouse pad and headset page tests' fixture: the page on the off-screen host with its
// device-bar entry and a scratch user folder, its simulated device plugged, the command channel
// opened by hand, and the helpers that read what went over the wire.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "device_fixture.h"
#include "device_io/JsonFileHelper.h"
#include "page_fixture.h"
#include "panels/DeviceOption.h"
#include "panels/PanelControls.h"
#include "platform/dui/UIHostOffscreen.h"
#include "platform/dui/UIMessageBox.h"
#include "platform/dui/UIlib.h"
#include "support/page_host.h"

namespace devicetest {

// Bytes [from, from + n) as upper-case hex pairs with single spaces.
inline std::string Hex(const sim::Bytes& bytes, std::size_t from, std::size_t n)
{
    std::string text;
    char part[4];
    for (std::size_t i = from; i < from + n && i < bytes.size(); ++i) {
        std::snprintf(part, sizeof part, "%02X", bytes[i]);
        text += (text.empty() ? "" : " ") + std::string(part);
    }
    return text;
}

// Polls done every millisecond until it holds or ms have passed; what done says at the end.
// The deadline is generous: on a loaded machine a thread may wait long for its turn.
template <typename F>
bool WaitUntil(F done, int ms = 10000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < deadline) ::usleep(1000);
    return done();
}

// Receives what the page sends its host window (the device messages 0xD00 .. 0xDFF).
struct HostWindow {
    HostWindow()
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &HostWindow::Proc;
        wc.lpszClassName = L"PeripheralTestHost";
        RegisterClassW(&wc);
        hwnd = CreateWindowExW(0, L"PeripheralTestHost", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    }
    ~HostWindow() { DestroyWindow(hwnd); }
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM w, LPARAM l)
    {
        if (msg >= 0xD00 && msg <= 0xDFF) messages.push_back({msg, w});
        return DefWindowProcW(h, msg, w, l);
    }
    HWND hwnd = nullptr;
    static inline std::vector<std::pair<UINT, WPARAM>> messages;
};

// What differs between the peripherals' pages in the fixture.
struct PeripheralSetup {
    const wchar_t* managerName;
    const wchar_t* model;
    const wchar_t* profileFile;
    int leds;
    int defaultLight;
    sim::DeviceSpec (*device)();
    // Where the command channel is: interface number and collection.
    unsigned commandInterface;
    unsigned commandCollection;
};

template <typename Page, typename Firmware>
class PeripheralPageFixture : public ::testing::Test {
protected:
    explicit PeripheralPageFixture(PeripheralSetup setup) : m_setup(setup) {}

    void SetUp() override
    {
        UISetMessageBoxResponder([](HWND, const std::wstring&, const std::wstring&, UINT) { return 1; });
        ASSERT_NO_FATAL_FAILURE(MakePage());
        HostWindow::messages.clear();
        m_id = Simulator().plug(m_setup.device());
        m_fw = Simulator().firmwareAs<Firmware>(m_id);
        m_memory = m_fw->memory();
    }
    void TearDown() override
    {
        ClosePage();
        m_host.reset();
        Simulator().unplug(m_id);
        UISetMessageBoxResponder(nullptr);
    }
    // The page on a fresh host, named as the program names it at a start; nothing opened.
    void MakePage()
    {
        m_page = new Page;
        m_entry = testsupport::HostPageWithEntry(m_pm, m_setup.managerName, m_page, m_host);
        ASSERT_NE(m_entry, nullptr);
        m_page->SetModelName(m_setup.model);
        m_page->SetProfileFileName(m_setup.profileFile);
        m_page->SetConfigFileName(L"pelmo_light");
        m_page->SetLedCount(m_setup.leds);
        m_page->SetDefaultLightIndex(m_setup.defaultLight);
        m_page->LoadMacroAndLightLists();
    }
    void ClosePage()
    {
        m_page->CloseSyncChannel();
        m_page->StopLightThread();
        CHidTransport& t = m_page->GetCommandTransport();
        t.m_bOpen = FALSE;
        t.m_channelA.Close();
    }
    // The program's end and the next start: the page goes with its connection closed and a new
    // one is made; only the user folder and the device's memory are left of the first run.
    void StartAgain()
    {
        ClosePage();
        m_host.reset();
        // The new dialog takes the old one's place, and the old page is deleted with it.
        ASSERT_NO_FATAL_FAILURE(MakePage());
    }
    // A file of the model's user folder, or "(none)" when it is not there.
    std::string UserFile(const std::string& name) const
    {
        const std::filesystem::path path = m_home.Root() / "Dodaruvuri" / m_setup.model / name;
        if (!std::filesystem::exists(path)) return "(none)";
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Red, green and blue of the profile document's light as "RR GG BB".
    std::string ProfileColour() const
    {
        Json::Value doc;
        if (!ParseJsonText(UserFile(WideToUtf8(m_setup.profileFile) + ".Json"), doc)) return "(unparsable)";
        const Json::Value& info = doc["Device"][0]["LightInfo"];
        char text[16];
        std::snprintf(text, sizeof text, "%02X %02X %02X", info["Red"].asUInt(), info["Green"].asUInt(),
                      info["Blue"].asUInt());
        return text;
    }
    void Open()
    {
        const std::wstring path = FindPath(m_id, m_setup.commandInterface, m_setup.commandCollection);
        ASSERT_FALSE(path.empty());
        CHidTransport& t = m_page->GetCommandTransport();
        ASSERT_TRUE(t.m_channelA.Open(path.c_str(), TRUE, TRUE, TRUE, FALSE));
        t.m_bOpen = TRUE;
    }
    // The connection closed and opened again as the binding does (the device stays plugged),
    // the light thread stopped after the opening.
    void Reopen()
    {
        m_page->StopLightThread();
        CHidTransport& t = m_page->GetCommandTransport();
        t.m_bOpen = FALSE;
        t.m_channelA.Close();
        ASSERT_NO_FATAL_FAILURE(Open());
        m_page->OnDeviceOpened();
        m_page->StopLightThread();
    }
    std::vector<sim::Bytes> Sent() const { return CommandReports(m_id); }
    std::vector<int> Commands() const
    {
        std::vector<int> out;
        for (const sim::Bytes& r : Sent()) out.push_back(r[3]);
        return out;
    }

    PeripheralSetup m_setup;
    ScratchDataHome m_home;
    CPaintManagerUI m_pm;
    std::unique_ptr<CUIHostOffscreen> m_host;
    Page* m_page = nullptr;
    CDeviceOptionUI* m_entry = nullptr;
    sim::DeviceId m_id = 0;
    std::shared_ptr<Firmware> m_fw;
    std::shared_ptr<sim::DeviceMemory> m_memory;
};

}  // namespace devicetest
