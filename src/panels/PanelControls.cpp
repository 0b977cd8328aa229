/*
 * Expands the class and layout tables of PanelClassTable.h into two arrays, one row per entry, and
 * answers registration, creation by tag and count queries from them. RegisterPanelControls hands
 * each class to the control factory. CreatePanelControl searches class tags first, then layout
 * tags. ScopeOptionGroups stands apart and renames option groups under a root.
 */
#include "panels/PanelControls.h"

#include <atomic>
#include <string>
#include <vector>

#include "panels/PanelClassTable.h"
#include "platform/dui/UIControlFactory.h"
#include "platform/dui/UIDlgBuilder.h"
#include "platform/dui/UIOption.h"
#include "platform/win32/text.h"

// Declares each row's creator so the table below can take its address.
#define CORVANE_PANEL_DECLARE(cls, tag) CControlUI* CorvanePanelCreate_##cls();
CORVANE_PANEL_CLASSES(CORVANE_PANEL_DECLARE)
#undef CORVANE_PANEL_DECLARE

namespace {

struct ClassRow {
    LPCTSTR name;
    CreateClass create;
    LPCTSTR tag;
};

struct LayoutRow {
    LPCTSTR tag;
    LPCTSTR file;
};

#define CORVANE_PANEL_CLASS_ROW(cls, tag) {L"" #cls, &CorvanePanelCreate_##cls, tag},
#define CORVANE_PANEL_LAYOUT_ROW(tag, file) {tag, file},

// A sentinel row keeps the tables valid while a section is empty.
const ClassRow kClasses[] = {CORVANE_PANEL_CLASSES(CORVANE_PANEL_CLASS_ROW){nullptr, nullptr, nullptr}};
const LayoutRow kLayouts[] = {CORVANE_PANEL_LAYOUTS(CORVANE_PANEL_LAYOUT_ROW){nullptr, nullptr}};

// The sentinel row is subtracted, so the counts cover only the real rows.
constexpr int kClassCount = static_cast<int>(sizeof(kClasses) / sizeof(kClasses[0])) - 1;
constexpr int kLayoutCount = static_cast<int>(sizeof(kLayouts) / sizeof(kLayouts[0])) - 1;

}  // namespace

void RegisterPanelControls() {
    CControlFactory* factory = CControlFactory::GetInstance();
    for (int i = 0; i < kClassCount; ++i) factory->RegistControl(kClasses[i].name, kClasses[i].create);
}

CControlUI* CreatePanelControl(LPCTSTR tag, CPaintManagerUI* manager) {
    if (!tag) return nullptr;
    for (int i = 0; i < kClassCount; ++i)
        if (kClasses[i].tag && lstrcmpiW(kClasses[i].tag, tag) == 0) return kClasses[i].create();
    for (int i = 0; i < kLayoutCount; ++i) {
        if (lstrcmpiW(kLayouts[i].tag, tag) != 0) continue;
        CDialogBuilder builder;
        return builder.Create(kLayouts[i].file, nullptr, nullptr, manager, nullptr);
    }
    return nullptr;
}

int GetPanelClassCount() { return kClassCount; }
LPCTSTR GetPanelClassName(int i) { return i >= 0 && i < kClassCount ? kClasses[i].name : nullptr; }
LPCTSTR GetPanelClassTag(int i) { return i >= 0 && i < kClassCount ? kClasses[i].tag : nullptr; }
int GetPanelLayoutCount() { return kLayoutCount; }
LPCTSTR GetPanelLayoutTag(int i) { return i >= 0 && i < kLayoutCount ? kLayouts[i].tag : nullptr; }

void ScopeOptionGroups(CControlUI* root) {
    if (root == nullptr) return;
    static std::atomic<int> scopes{0};
    // The counter is shared by all calls, so each root gets a new suffix: on the first call, group
    // "mode" becomes "mode#1".
    const std::wstring suffix = L"#" + std::to_wstring(++scopes);
    std::vector<COptionUI*> grouped;
    root->FindControl(
        [](CControlUI* control, LPVOID data) -> CControlUI* {
            auto* option = static_cast<COptionUI*>(control->GetInterface(DUI_CTR_OPTION));
            if (option != nullptr && *option->GetGroup() != L'\0')
                static_cast<std::vector<COptionUI*>*>(data)->push_back(option);
            return nullptr;  // keep walking
        },
        &grouped, UIFIND_ALL);
    // Renaming waits until the walk is done; options with an empty group are never collected and
    // keep it.
    for (COptionUI* option : grouped) option->SetGroup((option->GetGroup() + suffix).c_str());
}
