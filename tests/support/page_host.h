// A device page on the off-screen host with its device-bar entry beside it, as the main window
// places them: where the page fixtures of every device kind start.
#pragma once

#include <memory>

#include "devices/JunovaUSBDevice.h"
#include "panels/DeviceOption.h"
#include "panels/PanelControls.h"
#include "platform/dui/UIHostOffscreen.h"
#include "platform/dui/UIlib.h"

namespace testsupport {

// Registers the panel and page controls, then makes `page` the first child of a fresh dialog of
// `pm` (named `name`) on an off-screen host of width x height, with the entry from the skin's
// "DeviceOption.xml" after it, the two bound to each other. The entry, or null when the skin
// could not build it. CORVANE_SKIN_DIR is the skin folder of the test target.
inline CDeviceOptionUI* HostPageWithEntry(CPaintManagerUI& pm, const wchar_t* name, CJunovaUSBDevice* page,
                                          std::unique_ptr<CUIHostOffscreen>& host, int width = 600,
                                          int height = 200)
{
    RegisterPanelControls();
    RegisterDevicePageControls();
    CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
    pm.Init(nullptr, name);
    auto* root = new CHorizontalLayoutUI;
    root->Add(page);
    pm.AttachDialog(root);
    host = std::make_unique<CUIHostOffscreen>(pm, width, height);
    CDialogBuilder builder;
    auto* entry = dynamic_cast<CDeviceOptionUI*>(
        builder.Create(L"XML\\CustomControlXML\\DeviceOption.xml", nullptr, nullptr, &pm));
    if (entry == nullptr)
        return nullptr;
    root->Add(entry);
    entry->SetDevice(page);
    page->SetListItem(entry);
    return entry;
}

}  // namespace testsupport
