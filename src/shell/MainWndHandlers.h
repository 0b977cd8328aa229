// Helpers shared by the main window's handler files: finding a page's panels and reading
// numbers typed by the user.
#pragma once

#include "devices/JunovaUSBDevice.h"
#include "platform/dui/UIContainer.h"
#include "platform/dui/UIDefine.h"

namespace shell::handlers {

inline constexpr int kKeyboard = 1;
inline constexpr int kMouse = 2;
inline constexpr int kMousePad = 3;
inline constexpr int kHeadset = 7;

// The first control of class T in the tree under root (root itself included), or null.
template <class T>
T* FindPanel(CControlUI* root)
{
    if (!root) return nullptr;
    if (auto* hit = dynamic_cast<T*>(root)) return hit;
    auto* container = static_cast<IContainerUI*>(root->GetInterface(L"IContainer"));
    if (!container) return nullptr;
    for (int i = 0; i < container->GetCount(); ++i) {
        if (T* hit = FindPanel<T>(container->GetItemAt(i))) return hit;
    }
    return nullptr;
}

inline bool IsKind(CJunovaUSBDevice* page, int kind) { return page && page->GetDeviceKind() == kind; }
inline bool HasKeyPanels(CJunovaUSBDevice* page) { return IsKind(page, kKeyboard) || IsKind(page, kMouse); }

// A decimal number at the start of text (an optional sign, then digits); 0 when there is none.
// Saturates instead of overflowing.
long long LeadingNumber(const wchar_t* text);

}  // namespace shell::handlers

namespace shell {
// The synchronised-lighting type of a page kind's light mode (0 to 4), -1 when the mode has none;
// and the mode of a kind for a type, -1 when none.
int SyncTypeOf(int kind, int mode);
int SyncModeFor(int kind, int type);
// A deleted macro's keys get their default back and the keys on later macros move up one;
// true when any key changed.
bool RewriteMacroKeys(std::vector<KeyInfo>& keys, int removed);

}  // namespace shell::handlers
