// X key and button events as the capture threads read them, then through a hook procedure and
// the mouse listeners as records. Input: a stream of 3-byte events (kind, code, flag).
#include <cstdint>
#include <cstdlib>
#include <set>

#include "fuzz_support.h"
#include "platform/input/hook.h"
#include "platform/input/xevents.h"
#include "platform/win32/win32.h"

namespace {

// Value of the key last handed to InjectKey. It is set before each injection so that Proc can
// require an up flag exactly when that value is 0. It starts at -1, which no key has.
int g_lastValue = -1;
// Cleared by Proc or OnButton on any record that does not match its message, and checked once all
// of an input's events have run.
bool g_recordOk = true;

// Checks each low-level keyboard record against its message: the up flag must fit the message, the
// sys messages must go with the ALTDOWN flag, and vkCode must fit in a byte. Returning 1 reports
// every key as swallowed, and the InjectKey expectation below depends on that.
LRESULT CALLBACK Proc(int code, WPARAM wParam, LPARAM lParam) {
    const auto* k = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    const bool up = (k->flags & LLKHF_UP) != 0;
    const bool downMessage = wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN;
    const bool upMessage = wParam == WM_KEYUP || wParam == WM_SYSKEYUP;
    const bool sys = wParam == WM_SYSKEYDOWN || wParam == WM_SYSKEYUP;
    // up == downMessage fails both an up flag on a down message and a down flag on a message that
    // is not a down message.
    if (code != HC_ACTION || up == downMessage || up != upMessage ||
        sys != ((k->flags & LLKHF_ALTDOWN) != 0) || (up != (g_lastValue == 0)) || k->vkCode > 0xFF)
        g_recordOk = false;
    return 1;
}

UINT g_button = 0;
void OnButton(UINT message, const MOUSEHOOKSTRUCTEX& record) {
    DWORD x = record.mouseData >> 16;
    // X-button messages must carry button 1 or 2 in the high word of mouseData, and every other
    // button message must carry 0.
    if ((message == WM_XBUTTONDOWN || message == WM_XBUTTONUP) ? (x != 1 && x != 2) : x != 0)
        g_recordOk = false;
    g_button = message;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The static runs its lambda only on the first input, so DISPLAY is cleared once for the whole
    // process.
    static const bool headless = [] {
        unsetenv("DISPLAY");
        return true;
    }();
    (void)headless;
    fuzz::Input in(data, size);
    HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, Proc, nullptr, 0);
    fuzz::expect(hook != nullptr, "a hook installs without a display");
    int listener = input::AddMouseListener(OnButton);
    input::detail::KeyEventReader reader;
    std::set<unsigned> down;
    while (!in.empty()) {
        const std::uint8_t kind = in.u8();
        const std::uint8_t code = in.u8();
        const std::uint8_t flag = in.u8();
        // A set high bit makes this a button event. g_button is reset to 0 so that a listener that
        // is never called only matches when ButtonMessageOf also expects no message.
        if (kind & 0x80) {
            g_button = 0;
            DWORD xbutton = 0;
            const UINT expected = input::detail::ButtonMessageOf(code, flag & 1, xbutton);
            fuzz::expect(!InjectButton(code, flag & 1, kind, flag), "the mouse is never swallowed");
            fuzz::expect(g_button == expected, "every reported button reaches the listener once");
            continue;
        }
        unsigned evdev = 0;
        int value = -1;
        const int type = kind & 0x07;
        if (!reader.Read(type, code, evdev, value)) {
            // A failed read is an error only for types 2 and 3 with a code of 8 or more, since
            // such a code yields an evdev code of at least 0.
            fuzz::expect(type != 2 && type != 3 ? true : code < 8, "key events in range read");
            continue;
        }
        fuzz::expect(evdev + 8 == code, "evdev code is the keycode less 8");
        if (type == 3) {
            fuzz::expect(value == 0, "a release reads as 0");
            down.erase(evdev);
        } else {
            // Any type other than 3 counts as a press. For example, code 30 twice reads as 1 then
            // 2, and a type-3 event for 30 reads as 0 and forgets it.
            fuzz::expect(value == (down.count(evdev) ? 2 : 1), "a held key repeats");
            down.insert(evdev);
        }
        g_lastValue = value;
        fuzz::expect(InjectKey(evdev, value), "the procedure swallows every key");
    }
    input::RemoveMouseListener(listener);
    UnhookWindowsHookEx(hook);
    fuzz::expect(g_recordOk, "records match their messages");
    return 0;
}
