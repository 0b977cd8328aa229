// The registered window messages of the keyboard and mouse hooks and of the game events.
// Slots are numbered 1 to 24 in registration order. Name 19 is the same text as name 15, so
// those two slots always hold one id: a message registered under that name is both.
#pragma once

#include <atomic>

#include "platform/win32/wintypes.h"

enum HookMessageSlot : int {
    HookKeySingleKey = 1,     // "WM_HOOK_KEY_SINGLEKEY_MSG"
    HookKeyHitKey,            // "WM_HOOK_KEY_HITKEY_MSG"
    HookKeyKbMacro,           // "WM_HOOK_KEY_KBMACRO_MSG"
    HookKeyMsMacro,           // "WM_HOOK_KEY_MSMACRO_MSG"
    HookKeyKbMacroSingle,     // "WM_HOOK_KEY_KBMACROSINGLE_MSG"
    HookKeyKbMacroPrevious,   // "WM_HOOK_KEY_KBMACROPREVIOUS_MSG"
    HookKeyKbMacroLater,      // "WM_HOOK_KEY_KBMACROLATER_MSG"
    HookMouSingleKey,         // "WM_HOOK_MOU_SINGLEKEY_MSG"
    HookMouHitKey,            // "WM_HOOK_MOU_HITKEY_MSG"
    HookMouKbMacro,           // "WM_HOOK_MOU_KBMACRO_MSG"
    HookMouMsMacro,           // "WM_HOOK_MOU_MSMACRO_MSG"
    HookKeyMsMacroSingle,     // "WM_HOOK_KEY_MSMACROSINGLE_MSG"
    HookKeyMsMacroPrevious,   // "WM_HOOK_KEY_MSMACROPREVIOUS_MSG"
    HookKeyMsMacroLater,      // "WM_HOOK_KEY_MSMACROLATER_MSG"
    HookMouseRButtonDown,     // "UWM_MOUSERBUTTONDOWN_USER_MSG"
    HookMouseLButtonUp,       // "UWM_MOUSELBUTTONUP_USER_MSG"
    HookMouseLButtonDown,     // "UWM_MOUSELBUTTONDOWN_USER_MSG"
    HookMouseRButtonUp,       // "UWM_MOUSERBUTTONUP_USER_MSG"
    HookMouseRButtonDownAgain, // "UWM_MOUSERBUTTONDOWN_USER_MSG" again: the id of slot 15
    HookMouseMove,            // "UWM_MOUSEMOVE_USER_MSG"
    HookGameStart,            // "Game_Start"
    HookGameEnd,              // "Game_End"
    HookGameKill,             // "Game_Kill"
    HookGameDeath,            // "Game_Death"
};

inline constexpr int kHookMessageCount = 24;
// Slots 1 to 20 are the hook messages proper: the ones the keyboard hook's module registers
// and the ones the main window admits through its message filter (never the game events).
inline constexpr int kHookOnlyMessageCount = 20;

// The registered name of a slot (1-based), or null outside 1..24.
const wchar_t* HookMessageName(int slot);

// One module's set of hook message ids. Every set registered with the same names holds the
// same ids, as RegisterWindowMessageW gives every caller (in every process, with the bus
// installed) the same id for a name.
//
// Register explicitly at start-up, after the cross-process bus is installed: ids taken before
// that would be this process's own and would not match other processes' messages.
class HookMessageIds {
public:
    HookMessageIds() = default;
    HookMessageIds(const HookMessageIds&) = delete;
    HookMessageIds& operator=(const HookMessageIds&) = delete;

    // Registers names 1..count in order (24 for the main window, 20 for the hook's module);
    // slots above count are 0. A failed registration leaves its slot 0. Returns true when
    // every registered slot got an id.
    bool Register(int count = kHookMessageCount);

    // The slot's id; 0 when not registered, failed, or outside 1..24.
    UINT Id(int slot) const;

    // True when message is the slot's id. A slot with id 0 matches nothing, and message 0
    // matches no slot.
    bool Matches(int slot, UINT message) const;

    // The first slot whose id is message (15, not 19, for the shared name), or 0.
    int SlotOf(UINT message) const;

    // Admits slots 1..20 (never the game events) through the message filter
    // (ChangeWindowMessageFilter, MSGFLT_ADD), skipping slots without an id. Returns true when
    // every admission succeeded.
    bool AdmitHookMessages() const;

private:
    std::atomic<UINT> m_ids[kHookMessageCount] = {};
};
