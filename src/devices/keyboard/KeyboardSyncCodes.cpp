/*
 * Turns one notification code into a SyncAction. Codes from channels other than the cable or
 * receiver give the default action. The resync and template-reset codes ask for a
 * resynchronisation. Cable codes in the key-down and key-up ranges become key events. Codes whose
 * high byte is 0x10 or 0x11 become profile switches while the command connection is open.
 */
#include "devices/keyboard/KeyboardSyncCodes.h"

#include "device_io/DeviceProtocol.h"

namespace keyboard {

SyncAction DecodeSyncCode(std::uint16_t code, int type, bool commandOpen)
{
    SyncAction action;
    if (type != kSyncCable && type != kSyncReceiver)
        return action;
    if (code == kNotifyResyncCode || code == kNotifyTemplateResetCode) {
        action.resync = true;
        action.templateReset = code == kNotifyTemplateResetCode;
        return action;
    }
    if (code <= kNotifyTemplateResetCode)
        return action;
    // Unlike a release, which returns at once, a press goes on to the profile-switch check below.
    if (type == kSyncCable && code >= kNotifyKeyDownBase && code < kNotifyKeyDownBase + 0x100) {
        action.key = code - kNotifyKeyDownBase;
        action.keyAction = 1;
    } else if (type == kSyncCable && code >= kNotifyKeyUpBase && code < kNotifyKeyUpBase + 0x100) {
        action.key = code - kNotifyKeyUpBase;
        action.keyAction = 2;
        return action;
    }
    const int high = code >> 8;
    const int low = code & 0xFF;
    if (!commandOpen || (high != 0x10 && high != 0x11))
        return action;
    action.profileSwitch = true;
    // Example: code 0x1123 gives high 0x11 and low 0x23, so the profile is 3 and settings byte 17
    // becomes 2.
    action.profile = low & 0x0F;
    if (high == 0x11)
        action.byte17 = (low >> 4) & 0x0F;
    return action;
}

}  // namespace keyboard
