// A device page built from a layout on the off-screen host, with a device-bar entry and a
// scratch user data folder. Page kinds reuse it with their own layout and class.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "devices/JunovaUSBDevice.h"
#include "panels/DeviceOption.h"
#include "panels/PanelControls.h"
#include "platform/dui/UIHostOffscreen.h"
#include "platform/dui/UIlib.h"

namespace devicetest {

// $XDG_DATA_HOME points into a fresh folder while it lives.
class ScratchDataHome {
public:
    ScratchDataHome()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/corvane-devices-XXXXXX";
        if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp";
        m_root = pattern;
        const char* old = std::getenv("XDG_DATA_HOME");
        m_hadOld = old != nullptr;
        if (old) m_old = old;
        ::setenv("XDG_DATA_HOME", m_root.c_str(), 1);
    }
    ~ScratchDataHome()
    {
        if (m_hadOld) ::setenv("XDG_DATA_HOME", m_old.c_str(), 1);
        else ::unsetenv("XDG_DATA_HOME");
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    const std::filesystem::path& Root() const { return m_root; }
    void Write(const std::filesystem::path& relative, const std::string& bytes) const
    {
        std::filesystem::create_directories((m_root / relative).parent_path());
        std::ofstream(m_root / relative, std::ios::binary) << bytes;
    }
    std::string Read(const std::filesystem::path& relative) const
    {
        std::ifstream in(m_root / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path m_root;
    std::string m_old;
    bool m_hadOld = false;
};

inline std::wstring ReadLayout(const char* file)
{
    std::ifstream in(std::string(CORVANE_DEVICE_LAYOUTS) + "/" + file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return std::wstring(bytes.begin(), bytes.end());  // the test layouts are ASCII
}

// Page is the page class the layout's root tag creates.
template <typename Page = CJunovaUSBDevice>
class PageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterPanelControls();
        RegisterDevicePageControls();
        CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
        m_pm.Init(nullptr, L"devicepage");
    }
    void TearDown() override { m_host.reset(); }

    // Builds the layout (text of a file under tests/devices/layouts) with a device bar beside it;
    // sets the counts and binds the page as the main window does.
    Page* Build(const char* layoutFile, int keys, int leds, const wchar_t* displayName = L"test.xml")
    {
        CDialogBuilder builder;
        const std::wstring xml = L"<HorizontalLayout><HorizontalLayout name=\"device_select_layout\" "
                                 L"width=\"130\"/>" + ReadLayoutBody(layoutFile) + L"</HorizontalLayout>";
        CControlUI* root = builder.Create(xml.c_str(), nullptr, nullptr, &m_pm);
        EXPECT_NE(root, nullptr);
        if (root == nullptr) return nullptr;
        m_pm.AttachDialog(root);
        m_host = std::make_unique<CUIHostOffscreen>(m_pm, 600, 200);
        auto* container = static_cast<CContainerUI*>(root);
        Page* page = nullptr;
        for (int i = 0; i < container->GetCount() && !page; ++i)
            page = dynamic_cast<Page*>(container->GetItemAt(i));
        EXPECT_NE(page, nullptr);
        if (page == nullptr) return nullptr;
        page->SetDisplayName(displayName);
        page->SetKeyCount(keys);
        page->SetLedCount(leds);
        page->InitPage();
        CDialogBuilder entryBuilder;
        m_entry = dynamic_cast<CDeviceOptionUI*>(
            entryBuilder.Create(L"XML\\CustomControlXML\\DeviceOption.xml", nullptr, nullptr, &m_pm));
        EXPECT_NE(m_entry, nullptr);
        if (m_entry) {
            static_cast<CContainerUI*>(m_pm.FindControl(L"device_select_layout"))->Add(m_entry);
            m_entry->SetDevice(page);
        }
        m_host->Render();
        return page;
    }

    CPaintManagerUI m_pm;
    std::unique_ptr<CUIHostOffscreen> m_host;
    CDeviceOptionUI* m_entry = nullptr;

private:
    static std::wstring ReadLayoutBody(const char* file)
    {
        std::wstring text = ReadLayout(file);
        // The root element starts at the first tag that is not a declaration or a comment.
        std::size_t root = 0;
        while ((root = text.find(L'<', root)) != std::wstring::npos && root + 1 < text.size() &&
               (text[root + 1] == L'?' || text[root + 1] == L'!'))
            ++root;
        return root == std::wstring::npos ? std::wstring() : text.substr(root);
    }
};

}  // namespace devicetest
