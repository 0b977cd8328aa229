// Secondary windows headless: the built skin and the English texts loaded, a driver for steps
// inside modal loops, and the program's default files at hand.
#pragma once

#include <json/json.h>

#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>

#include "modal_driver.h"
#include "platform/dui/UIMessageBox.h"
#include "platform/dui/UIResourceManager.h"
#include "shell_fixture.h"

// The reader's result and error text are dropped. A test sees bad JSON only through the content of
// the returned value.
inline Json::Value ParseJson(const std::string& text)
{
    Json::Value v;
    Json::CharReaderBuilder b;
    std::string errors;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    r->parse(text.data(), text.data() + text.size(), &v, &errors);
    return v;
}

class SecondaryWindows : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Resources are read from the test root's prog/skin folder, res.xml first and then the
        // English texts.
        CPaintManagerUI::SetResourceType(1);
        CPaintManagerUI::SetResourcePath((std::wstring(root.begin(), root.end()) + L"/prog/skin/").c_str());
        CResourceManager::GetInstance()->LoadResource(L"res.xml", nullptr);
        CResourceManager::GetInstance()->LoadLanguage(L"lan_en.xml");
    }
    void TearDown() override
    {
        // The message box responder is cleared so that one test's responder does not reach the
        // next, and the resources are released before the base teardown.
        UISetMessageBoxResponder(nullptr);
        CResourceManager::GetInstance()->Release();
        ShellFixture::TearDown();
    }
    // Copies a file of the program's "DefaultData" into the test's program folder.
    void ShipDefault(const char* name)
    {
        // DefaultData sits beside the built skin folder. The target folder must already exist, and
        // an existing copy is overwritten instead of making copy_file throw.
        std::filesystem::copy_file(std::string(CORVANE_BUILT_SKIN) + "/../DefaultData/" + name,
                                   root + "/prog/DefaultData/" + name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // User files live in the Dodaruvuri folder of the test's data folder.
    std::string UserFile(const char* name) const { return root + "/data/Dodaruvuri/" + name; }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static bool QuitPosted()
    {
        MSG msg{};
        // PM_REMOVE takes the WM_QUIT message off the queue, so a later call sees it only if it is
        // posted again.
        return PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
    }
    ModalDriver driver;
};

