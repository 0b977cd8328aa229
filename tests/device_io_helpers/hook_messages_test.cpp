/*
 * Tests HookMessageIds, which maps slots 1 to kHookMessageCount onto registered window message ids
 * and back. A full set and a hook-only set registered by count must agree on shared slots, and
 * slots 15 and 19 share one name and thus one id. A refusing bus, injected through Win32SetBus,
 * shows that a failed registration leaves id 0, which matches no slot. A final test checks that
 * only the hook-only ids are admitted through the message filter.
 */
#include <gtest/gtest.h>

#include <map>
#include <cstdlib>
#include <set>

#include "device_io/HookMessages.h"
#include "platform/win32/remote.h"
#include "platform/win32/window.h"

// Slots are numbered from 1; slot 0 and any slot past the last have no name.
TEST(HookMessages, NamesInRegistrationOrder) {
    EXPECT_STREQ(HookMessageName(1), L"WM_HOOK_KEY_SINGLEKEY_MSG");
    EXPECT_STREQ(HookMessageName(HookKeyMsMacroLater), L"WM_HOOK_KEY_MSMACROLATER_MSG");
    EXPECT_STREQ(HookMessageName(15), L"UWM_MOUSERBUTTONDOWN_USER_MSG");
    EXPECT_STREQ(HookMessageName(19), L"UWM_MOUSERBUTTONDOWN_USER_MSG");
    EXPECT_STREQ(HookMessageName(20), L"UWM_MOUSEMOVE_USER_MSG");
    EXPECT_STREQ(HookMessageName(HookGameStart), L"Game_Start");
    EXPECT_STREQ(HookMessageName(24), L"Game_Death");
    EXPECT_EQ(HookMessageName(0), nullptr);
    EXPECT_EQ(HookMessageName(25), nullptr);
}

TEST(HookMessages, SetsAgreeAndSlots15And19ShareOneId) {
    HookMessageIds mainWindow;
    HookMessageIds keyboardHook;
    ASSERT_TRUE(mainWindow.Register());
    ASSERT_TRUE(keyboardHook.Register(kHookOnlyMessageCount));

    std::set<UINT> distinct;
    // Registered window message ids fall in the range 0xC000 to 0xFFFF, which the test checks for
    // every slot.
    for (int slot = 1; slot <= kHookMessageCount; ++slot) {
        const UINT id = mainWindow.Id(slot);
        EXPECT_GE(id, 0xC000u) << slot;
        EXPECT_LE(id, 0xFFFFu) << slot;
        distinct.insert(id);
        // The hook-only set registers just the first kHookOnlyMessageCount slots and gives 0 for
        // the rest.
        if (slot <= kHookOnlyMessageCount) {
            EXPECT_EQ(keyboardHook.Id(slot), id) << slot;
        } else {
            EXPECT_EQ(keyboardHook.Id(slot), 0u) << "the hook's module leaves out the game events";
        }
    }
    // Two slots share a name, so the slots yield 23 distinct ids.
    EXPECT_EQ(distinct.size(), 23u);
    EXPECT_EQ(mainWindow.Id(15), mainWindow.Id(19));

    // Another sender registering the name (in any case) reaches both slots.
    const UINT outside = RegisterWindowMessageW(L"uwm_mouserbuttondown_user_msg");
    EXPECT_TRUE(mainWindow.Matches(15, outside));
    EXPECT_TRUE(mainWindow.Matches(19, outside));
    // SlotOf returns the lower of the two slots that share the id.
    EXPECT_EQ(mainWindow.SlotOf(outside), 15);
    EXPECT_EQ(mainWindow.SlotOf(RegisterWindowMessageW(L"Game_Kill")), HookGameKill);
    EXPECT_FALSE(keyboardHook.Matches(HookGameKill, RegisterWindowMessageW(L"Game_Kill")));
    // An id belonging to no slot maps to slot 0.
    EXPECT_EQ(mainWindow.SlotOf(RegisterWindowMessageW(L"Some_Other_Name")), 0);
    EXPECT_EQ(mainWindow.Id(0), 0u);
    EXPECT_EQ(mainWindow.Id(25), 0u);
}

namespace {

// A bus that refuses one name, as a full or broken atom table would.
class RefusingBus : public Win32Bus {
public:
    // Returns 0 for the two refused names. Any other name gets the next id counting up from
    // 0xC200, and a repeated name gets back the id it was first given.
    UINT RegisterMessage(const std::wstring& name) override {
        if (name == L"Game_Kill" || name == L"WM_HOOK_KEY_HITKEY_MSG") {
            return 0;
        }
        auto [it, added] = m_ids.emplace(name, m_next);
        if (added) {
            ++m_next;
        }
        return it->second;
    }
    // Every other bus operation fails or does nothing, since only registration is exercised.
    BOOL Post(HWND, UINT, WPARAM, LPARAM) override { return FALSE; }
    LRESULT Send(HWND, UINT, WPARAM, LPARAM, UINT, bool* ok) override {
        *ok = false;
        return 0;
    }
    void Broadcast(UINT, WPARAM, LPARAM, bool, UINT) override {}
    HWND FindWindow(const std::wstring*, const std::wstring*) override { return nullptr; }
    std::shared_ptr<Win32MutexObject> CreateNamedMutex(const std::wstring&, bool, bool*) override {
        return nullptr;
    }
    void MessageFilterChanged(UINT, bool) override {}

private:
    std::map<std::wstring, UINT> m_ids;
    UINT m_next = 0xC200;
};

} // namespace

// Names are cached per process once registered, so this runs in a fresh process.
TEST(HookMessages, FailedRegistrationGivesIdZeroThatMatchesNothing) {
    // The threadsafe style runs the body in a freshly started copy of the test binary, so the
    // per-process name cache starts empty.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RefusingBus bus;
            Win32SetBus(&bus);
            HookMessageIds ids;
            const bool all = ids.Register();
            Win32SetBus(nullptr);
            bool ok = !all && ids.Id(HookKeyHitKey) == 0 && ids.Id(HookGameKill) == 0 &&
                      ids.Id(HookKeySingleKey) != 0 && ids.SlotOf(0) == 0 &&
                      !ids.Matches(HookGameKill, ids.Id(HookGameEnd));
            for (int slot = 1; slot <= kHookMessageCount; ++slot) {
                // Message 0 must not match any slot, including the slots whose registration
                // failed.
                ok = ok && !ids.Matches(slot, 0);
            }
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(HookMessages, AdmitsOnlyTheTwentyHookMessages) {
    HookMessageIds ids;
    ASSERT_TRUE(ids.Register());
    // After admission, exactly the ids of slots up to kHookOnlyMessageCount pass the message
    // filter, and the game-event ids do not.
    EXPECT_TRUE(ids.AdmitHookMessages());
    for (int slot = 1; slot <= kHookMessageCount; ++slot) {
        EXPECT_EQ(Win32IsMessageAdmitted(ids.Id(slot)), slot <= kHookOnlyMessageCount) << slot;
    }
}
