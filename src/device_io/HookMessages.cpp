/*
 * Maps each of the 24 message slots to a registered window-message name and keeps each slot's id
 * in an atomic array. Register fills every slot in slot order. Id, Matches and SlotOf read the ids
 * back with acquire loads. AdmitHookMessages lets the first 20 slots through the window's message
 * filter. Until Register has run, every slot reads 0 and nothing matches.
 */
#include "device_io/HookMessages.h"

#include "platform/win32/window.h"

namespace {

// Indexed by slot - 1, so this order must stay the same as HookMessageSlot.
constexpr const wchar_t* kNames[kHookMessageCount] = {
    L"WM_HOOK_KEY_SINGLEKEY_MSG",
    L"WM_HOOK_KEY_HITKEY_MSG",
    L"WM_HOOK_KEY_KBMACRO_MSG",
    L"WM_HOOK_KEY_MSMACRO_MSG",
    L"WM_HOOK_KEY_KBMACROSINGLE_MSG",
    L"WM_HOOK_KEY_KBMACROPREVIOUS_MSG",
    L"WM_HOOK_KEY_KBMACROLATER_MSG",
    L"WM_HOOK_MOU_SINGLEKEY_MSG",
    L"WM_HOOK_MOU_HITKEY_MSG",
    L"WM_HOOK_MOU_KBMACRO_MSG",
    L"WM_HOOK_MOU_MSMACRO_MSG",
    L"WM_HOOK_KEY_MSMACROSINGLE_MSG",
    L"WM_HOOK_KEY_MSMACROPREVIOUS_MSG",
    L"WM_HOOK_KEY_MSMACROLATER_MSG",
    L"UWM_MOUSERBUTTONDOWN_USER_MSG",
    L"UWM_MOUSELBUTTONUP_USER_MSG",
    L"UWM_MOUSELBUTTONDOWN_USER_MSG",
    L"UWM_MOUSERBUTTONUP_USER_MSG",
    L"UWM_MOUSERBUTTONDOWN_USER_MSG",
    L"UWM_MOUSEMOVE_USER_MSG",
    L"Game_Start",
    L"Game_End",
    L"Game_Kill",
    L"Game_Death",
};

// Slots are 1-based, so 0 and 25 are both out of range.
bool ValidSlot(int slot) { return slot >= 1 && slot <= kHookMessageCount; }

} // namespace

const wchar_t* HookMessageName(int slot) { return ValidSlot(slot) ? kNames[slot - 1] : nullptr; }

bool HookMessageIds::Register(int count) {
    if (count < 0) {
        count = 0;
    }
    if (count > kHookMessageCount) {
        count = kHookMessageCount;
    }
    bool all = true;
    // Slots above count are written too, so a later Register with a smaller count resets the
    // higher slots to 0.
    for (int slot = 1; slot <= kHookMessageCount; ++slot) {
        UINT id = 0;
        if (slot <= count) {
            id = RegisterWindowMessageW(kNames[slot - 1]);
            all = all && id != 0;
        }
        // The release store pairs with the acquire load in Id, so readers on other threads see a
        // complete id.
        m_ids[slot - 1].store(id, std::memory_order_release);
    }
    return all;
}

UINT HookMessageIds::Id(int slot) const {
    return ValidSlot(slot) ? m_ids[slot - 1].load(std::memory_order_acquire) : 0;
}

bool HookMessageIds::Matches(int slot, UINT message) const {
    // Rejecting message 0 keeps an unregistered slot, whose id is 0, from matching anything.
    return message != 0 && Id(slot) == message;
}

int HookMessageIds::SlotOf(UINT message) const {
    for (int slot = 1; slot <= kHookMessageCount; ++slot) {
        if (Matches(slot, message)) {
            return slot;
        }
    }
    return 0;
}

bool HookMessageIds::AdmitHookMessages() const {
    bool all = true;
    for (int slot = 1; slot <= kHookOnlyMessageCount; ++slot) {
        const UINT id = Id(slot);
        // A failed admission makes the result false, but the loop still tries the remaining slots.
        if (id != 0 && !ChangeWindowMessageFilter(id, MSGFLT_ADD)) {
            all = false;
        }
    }
    return all;
}
