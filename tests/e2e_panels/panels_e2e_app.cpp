// A window with a device bar (one entry bound to a page on the cable, its frame timer running),
// the profile panel over a scratch folder, a battery indicator and the small controls.
// Prints "ready <x> <y>" (the centre of the selected function tab, window pixels) once shown,
// and "frames <n>" when asked by a click on the profile menu button.
// argv[1]: the skin folder; argv[2]: a scratch folder for the profiles.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "panels/fake_page.h"
#include "panels/DeviceOption.h"
#include "panels/DeviceProfile.h"
#include "panels/MpDevicePower.h"
#include "panels/PanelControls.h"
#include "platform/dui/UIHostX11.h"
#include "platform/dui/WindowImplBase.h"

namespace {

const wchar_t kLayout[] =
    L"<Window size=\"800,330\"><Font id=\"1\" name=\"DejaVu Sans\" size=\"13\"/>"
    L"<Font name=\"DejaVu Sans\" size=\"13\" default=\"true\"/>"
    L"<VerticalLayout name=\"root\" bkcolor=\"#FF1B1D21\">"
    L"<HorizontalLayout height=\"64\"><HorizontalLayout name=\"device_select_layout\" width=\"520\"/>"
    L"<Include source=\"XML/CustomControlXML/MpDevicePower.xml\"/></HorizontalLayout>"
    L"<DeviceProfileUI/>"
    L"<Include source=\"XML/CustomControlXML/CustomControlGallery.xml\"/>"
    L"</VerticalLayout></Window>";

class PanelsWindow : public WindowImplBase {
public:
    explicit PanelsWindow(std::wstring folder) : m_folder(std::move(folder)) {}
    LPCTSTR GetWindowClassName() const override { return L"PanelsE2EWnd"; }
    CDuiString GetSkinFile() override { return kLayout; }
    CControlUI* CreateControl(LPCTSTR pstrClass) override { return CreatePanelControl(pstrClass, &m_pm); }

    void Notify(TNotifyUI& msg) override {
        if (msg.sType == L"windowinit") {
            Setup();
        } else if (msg.sType == L"click" && msg.pSender && msg.pSender->GetName() == L"profile_fun_spread_btn") {
            std::printf("frames %zu\n", m_pages[0]->Times("frame").size());
            std::fflush(stdout);
        }
        WindowImplBase::Notify(msg);
    }

private:
    void Setup() {
        auto* bar = static_cast<CContainerUI*>(m_pm.FindControl(L"device_select_layout"));
        struct Row {
            int kind, subKind;
            const wchar_t* name;
        } rows[] = {{2, 0, L"Mouse"}, {1, 0, L"Keyboard"}, {3, 0, L"Mouse pad"}, {7, 0, L"Headset"}};
        for (const Row& r : rows) {
            CDialogBuilder b;
            auto* entry = static_cast<CDeviceOptionUI*>(b.Create(L"XML/CustomControlXML/DeviceOption.xml", nullptr, nullptr, &m_pm));
            bar->Add(entry);
            m_pages.push_back(std::make_unique<paneltest::FakePage>());
            entry->ShowSynchroOption(r.kind != 3);
            entry->SetGroup(L"tab_header_device");
            entry->SetDeviceKind(r.kind, r.subKind);
            entry->SetNameText(r.name);
            entry->SetDevice(m_pages.back().get());
        }
        static_cast<CDeviceOptionUI*>(bar->GetItemAt(0))->SetSelected(true);
        m_pages[0]->transport.m_bOpen = TRUE;
        static_cast<CDeviceOptionUI*>(bar->GetItemAt(0))->StartLinkTimer();

        auto* profiles = static_cast<CDeviceProfileUI*>(m_pm.FindControl(L"DeviceProfileItem"));
        profiles->SetDeviceKind(2);
        profiles->SetPaths(CDuiString((m_folder + L"/").c_str()), CDuiString(L"none.Json"));
        profiles->LoadProfileList();
        profiles->SelectOpTab(2);

        for (int i = 0; i < 4; ++i) {
            CControlUI* c = m_pm.FindControl(L"device_power_value");
            auto* power = c ? dynamic_cast<CMpDevicePowerUI*>(c->GetParent()->GetParent()) : nullptr;
            if (!power) break;
            power->SetDeviceKind(2, 0);
            const BYTE status[6] = {60, 0, 0, 1, 0, 0};
            power->UpdatePower(status, 6);
            break;
        }
        const RECT tab = m_pm.FindControl(L"key_Op_tab")->GetPos();
        std::printf("ready %d %d\n", static_cast<int>((tab.left + tab.right) / 2), static_cast<int>(tab.top + 3));
        std::fflush(stdout);
    }
    std::wstring m_folder;
    std::vector<std::unique_ptr<paneltest::FakePage>> m_pages;
};

std::wstring Wide(const char* s) {
    std::wstring w;
    for (const char* p = s; *p; ++p) w += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    return w;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 1;
    if (!UIInstallX11Host()) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    RegisterPanelControls();
    CPaintManagerUI::SetResourcePath(Wide(argv[1]).c_str());
    CResourceManager::GetInstance()->LoadLanguage(L"lan_en.xml");
    PanelsWindow window(Wide(argv[2]));
    if (window.Create(nullptr, L"PanelsE2E", duistyle::kPopup | duistyle::kVisible, 0, 0, 0, 800, 330) == nullptr) return 1;
    window.ShowWindow(true);
    CPaintManagerUI::MessageLoop();
    return 0;
}
