// The main window headless with a device page built from its layout inside it, connected to a
// simulated device on its cable: the handlers act as they do in the program, and the test reads
// the device's memory and the reports it received.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "devices/keyboard/JunovaKeyboardDevice.h"
#include "devices/mouse/JunovaMouseDevice.h"
#include "shell/handler_fixture.h"
#include "sim/Simulator.h"
#include "sim/models/Models.h"
#include "support/hex_bytes.h"

namespace shell_devices {

sim::Simulator& Simulator();

using sim::Bytes;

class PageCallback : public IDialogBuilderCallback {
public:
    CControlUI* CreateControl(LPCTSTR pstrClass) override
    {
        if (std::wcscmp(pstrClass, L"JunovaMouseDevice") == 0) return CJunovaMouseDevice::CreateControl();
        if (std::wcscmp(pstrClass, L"JunovaKeyboardDevice") == 0) return new CJunovaKeyboardDevice();
        return nullptr;
    }
};

// The page's command connection on the cable (channel A) and the receiver (channel B), in sum
// mode as the binding leaves it, and the page opened on it; its light thread stays stopped so the
// cable's traffic holds only what a test causes.
template <class Page>
void OpenOnCableAndReceiver(Page& page, const std::wstring& cablePath, const std::wstring& receiverPath)
{
    CHidTransport& transport = page.GetCommandTransport();
    ASSERT_TRUE(transport.m_channelA.Open(cablePath.c_str(), TRUE, TRUE, TRUE, FALSE));
    ASSERT_TRUE(transport.m_channelB.Open(receiverPath.c_str(), TRUE, TRUE, TRUE, FALSE));
    transport.m_bOpen = TRUE;
    transport.SetProtocolMode(1);
    page.OnDeviceOpened();
    page.StopLightThread();
}

template <class Page>
void CloseAndUnplug(Page* page, sim::DeviceId cable, sim::DeviceId receiver)
{
    if (page) {
        page->StopLightThread();
        CHidTransport& transport = page->GetCommandTransport();
        transport.m_bOpen = FALSE;
        transport.m_channelA.Close();
        transport.m_channelB.Close();
    }
    for (sim::DeviceId id : {cable, receiver}) {
        if (id) Simulator().unplug(id);
    }
}

class SimulatedMouse : public handlertest::HandlerFixture {
protected:
    void SetUp() override
    {
        HandlerFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(BuildPage());
        cable = Simulator().plug(sim::models::mouseOnCable(memory));
        receiver = Simulator().plug(sim::models::mouseReceiver(memory));
        ASSERT_NO_FATAL_FAILURE(OpenOnCableAndReceiver(*mouse, FindPath(cable, 1, 4), FindPath(receiver, 0, 5)));
        Simulator().clearTraffic(cable);
    }
    // The page built from its layout inside the window and set up as the binding does.
    void BuildPage()
    {
        CDialogBuilder builder;
        CControlUI* built = builder.Create(L"XML\\DeviceXml\\mousedevice.xml", nullptr, wnd, &wnd->m_pm);
        mouse = dynamic_cast<CJunovaMouseDevice*>(built);
        ASSERT_NE(mouse, nullptr) << builder.GetLastErrorMessage().GetData();
        Root()->Add(mouse);
        mouse->SetDisplayName(L"XML\\DeviceXml\\mousedevice.xml");
        mouse->SetKeyCount(mouse::kKeyCount);
        mouse->SetLedCount(mouse::kMouseLedCount);
        mouse->SetListIndex(0);
        mouse->SetLogoLedIndex(-1);
        mouse->SetModelName(L"mouse");
        mouse->SetDefaultLightIndex(1);
        mouse->SetConfigFileName(L"pelmo_light");
        mouse->SetDeviceKind(2, 0);
        mouse->SetHostWindow(wnd->GetHWND());
        mouse->InitPage();
        pages.pages.push_back(mouse);
        pages.current = mouse;
    }
    // The program's end and the next start: the page goes with its connection closed and the
    // mouse unplugged, and a new page is built; the user folder and the mouse's memory remain.
    void StartAgain()
    {
        CloseAndUnplug(mouse, cable, receiver);
        cable = receiver = 0;
        pages.current = nullptr;
        pages.pages.clear();
        Root()->Remove(mouse);
        mouse = nullptr;
        ASSERT_NO_FATAL_FAILURE(BuildPage());
    }
    void TearDown() override
    {
        CloseAndUnplug(mouse, cable, receiver);
        HandlerFixture::TearDown();
    }
public:
    static std::wstring FindPath(sim::DeviceId device, unsigned interfaceNumber, unsigned collection)
    {
        CHidDevice scan;
        if (!scan.BeginEnumeration()) return {};
        wchar_t want[64];
        std::swprintf(want, 64, L"&col%02x#devsim.%u.%u#", collection, device, interfaceNumber);
        while (LPCWSTR path = scan.NextPath()) {
            std::wstring text(path);
            if (text.find(want) != std::wstring::npos) return text;
        }
        return {};
    }

protected:
    // Command bytes of the reports the mouse received on its cable since the last clear.
    std::vector<int> Commands() const
    {
        std::vector<int> commands;
        for (const sim::TrafficRecord& record : Simulator().traffic(cable)) {
            if (record.kind == sim::ReportKind::Output && record.bytes.size() > 3 && record.bytes[0] == 4) {
                commands.push_back(record.bytes[3]);
            }
        }
        return commands;
    }
    std::string Settings(std::uint32_t offset, std::size_t length) const
    {
        return Hex(memory->read("settings", offset, length).value_or(Bytes{}));
    }
    template <class T = CControlUI>
    T* Find(const wchar_t* name)
    {
        // The window holds pages of its own: look inside the test's page.
        return dynamic_cast<T*>(mouse->FindSubControl(name));
    }

    PageCallback callback;
    CJunovaMouseDevice* mouse = nullptr;
    std::shared_ptr<sim::DeviceMemory> memory = sim::models::mouseMemory();
    sim::DeviceId cable = 0;
    sim::DeviceId receiver = 0;
};

class SimulatedKeyboard : public handlertest::HandlerFixture {
protected:
    void SetUp() override
    {
        HandlerFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(BuildPage());
        cable = Simulator().plug(sim::models::keyboardOnCable(memory));
        receiver = Simulator().plug(sim::models::keyboardReceiver(memory));
        ASSERT_NO_FATAL_FAILURE(OpenOnCableAndReceiver(*keyboard, SimulatedMouse::FindPath(cable, 1, 4),
                                                       SimulatedMouse::FindPath(receiver, 1, 4)));
        Simulator().clearTraffic(cable);
    }
    void BuildPage()
    {
        CDialogBuilder builder;
        CControlUI* built = builder.Create(L"XML\\DeviceXml\\keyboarddevice.xml", nullptr, wnd, &wnd->m_pm);
        keyboard = dynamic_cast<CJunovaKeyboardDevice*>(built);
        ASSERT_NE(keyboard, nullptr) << builder.GetLastErrorMessage().GetData();
        Root()->Add(keyboard);
        keyboard->SetDisplayName(L"XML\\DeviceXml\\keyboarddevice.xml");
        keyboard->SetConfigFileName(L"pelmo_light");
        keyboard->SetModelName(L"keyboard");
        keyboard->SetKeyCount(keyboard::kLedCount);
        keyboard->SetLedCount(keyboard::kLedCount);
        keyboard->SetDefaultLightIndex(0);
        keyboard->SetDeviceKind(1, 0);
        keyboard->SetHostWindow(wnd->GetHWND());
        keyboard->InitPage();
        pages.pages.push_back(keyboard);
        pages.current = keyboard;
    }
    // As the mouse's: the page goes, the keyboard unplugged, and a new page is built.
    void StartAgain()
    {
        CloseAndUnplug(keyboard, cable, receiver);
        cable = receiver = 0;
        pages.current = nullptr;
        pages.pages.clear();
        Root()->Remove(keyboard);
        keyboard = nullptr;
        ASSERT_NO_FATAL_FAILURE(BuildPage());
    }
    void TearDown() override
    {
        CloseAndUnplug(keyboard, cable, receiver);
        HandlerFixture::TearDown();
    }
    std::vector<int> Commands() const
    {
        std::vector<int> commands;
        for (const sim::TrafficRecord& record : Simulator().traffic(cable)) {
            if (record.kind == sim::ReportKind::Output && record.bytes.size() > 3 && record.bytes[0] == 4) {
                commands.push_back(record.bytes[3]);
            }
        }
        return commands;
    }
    template <class T = CControlUI>
    T* Find(const wchar_t* name)
    {
        return dynamic_cast<T*>(keyboard->FindSubControl(name));
    }

    PageCallback callback;
    CJunovaKeyboardDevice* keyboard = nullptr;
    std::shared_ptr<sim::DeviceMemory> memory = sim::models::keyboardMemory();
    sim::DeviceId cable = 0;
    sim::DeviceId receiver = 0;
};

}  // namespace shell_devices
