/*
 * Turns a notification code read on a sync channel into a MouseSyncAction, and turns a stage's
 * typed DPI text into a number within the page's range.
 */
#include "devices/mouse/MouseSyncCodes.h"

namespace mouse {

MouseSyncAction DecodeSyncCode(std::uint16_t code, int type, bool commandOpen)
{
    MouseSyncAction action;
    if (type != kSyncCable && type != kSyncReceiver)
        return action;
    if (code == 0x401 || code == 0x402) {
        action.resync = true;
        return action;
    }
    if (code == 0x403) {
        action.keyPressed = type == kSyncCable;
        return action;
    }
    // E.g. 0x1123 splits into high 0x11 and low 0x23, which gives slot 3 and stage 2.
    const int high = code >> 8;
    const int low = code & 0xFF;
    if ((high != 0x10 && high != 0x11) || !commandOpen)
        return action;
    action.profileSwitch = true;
    action.slot = low & 0x0F;
    if (high == 0x11)
        action.stage = (low >> 4) & 0x0F;
    return action;
}

int ParseDpiText(const std::wstring& text)
{
    long value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            break;
        value = value * 10 + (c - L'0');
        // Clamps as soon as the value passes kDpiMax, so a long run of digits cannot overflow.
        if (value > kDpiMax)
            return kDpiMax;
    }
    // Text with no leading digits leaves 0, which comes back as kDpiMin.
    return value < kDpiMin ? kDpiMin : static_cast<int>(value);
}

}  // namespace mouse
