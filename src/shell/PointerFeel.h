// The Pointer tab's speed and precision on X, where they are the server's pointer acceleration
// (the other options of the tab have no X equivalent and stay in the profile).
#pragma once

#include <optional>

class CJunovaUSBDevice;
class CPaintManagerUI;

namespace shell {

// Speed 1-20 as the tab's slider gives it; precision as its check box.
struct PointerFeel {
    int speed = 10;
    bool precision = true;
    bool operator==(const PointerFeel&) const = default;
};

// The server's form: moves of at least `threshold` pixels go numerator/denominator times as far.
struct XPointerAcceleration {
    int numerator = 2;
    int denominator = 1;
    int threshold = 4;
    bool operator==(const XPointerAcceleration&) const = default;
};

// Speed is the factor in fifths, so the middle of the slider is the server's own default (2).
// With precision, moves under 4 pixels stay exact (the server's default threshold); without it
// every move is scaled alike.
XPointerAcceleration ToXAcceleration(PointerFeel feel);
PointerFeel FromXAcceleration(XPointerAcceleration accel);

// Sets the acceleration of the X server that shows the window of `pm`; false when the window is
// not on one (off screen). UI thread.
bool ApplyPointerFeel(const CPaintManagerUI& pm, PointerFeel feel);
// That server's acceleration as the tab shows it; nothing off screen. UI thread.
std::optional<PointerFeel> ReadPointerFeel(const CPaintManagerUI& pm);
// The page's slider and check box show `feel`, without notifications.
void ShowPointerFeel(CJunovaUSBDevice* page, PointerFeel feel);

}  // namespace shell
