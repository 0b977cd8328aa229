/*
 * Converts the Pointer tab's speed and precision to and from the X server's pointer acceleration,
 * and sets or reads that acceleration through Xlib. Apply and Read work only when the window is
 * shown by the X host. ShowPointerFeel writes a value back to the tab's slider and check box.
 */
#include "shell/PointerFeel.h"

#include <algorithm>
#include <cmath>

#include "devices/JunovaUSBDevice.h"
#include "platform/dui/UIHostX11.h"
#include "platform/dui/UIManager.h"
#include "platform/dui/UIOption.h"
#include "platform/dui/UIProgress.h"
#include "platform/dui/UIX11Display.h"

namespace shell {
namespace {

// Denominator of the factor: speed 10 gives 10/5, which is 2.
constexpr int kFifths = 5;
constexpr int kPreciseThreshold = 4;
constexpr int kMinSpeed = 1;
constexpr int kMaxSpeed = 20;

// Only a window on the X server speaks for its pointer: off-screen windows leave it alone.
Display* DisplayOf(const CPaintManagerUI& pm)
{
    // A window under any other host gets no display, so Apply returns false and Read returns
    // nothing.
    if (!dynamic_cast<CUIHostX11*>(pm.GetHost())) return nullptr;
    duix11::XConnection* x = duix11::XConnection::Get();
    return x ? x->GetDisplay() : nullptr;
}

}  // namespace

XPointerAcceleration ToXAcceleration(PointerFeel feel)
{
    // Speed 25 clamps to 20, giving factor 20/5 (4), and threshold 4; without precision the
    // threshold is 1.
    return {std::clamp(feel.speed, kMinSpeed, kMaxSpeed), kFifths, feel.precision ? kPreciseThreshold : 1};
}

PointerFeel FromXAcceleration(XPointerAcceleration accel)
{
    PointerFeel feel;
    // A zero or negative part keeps the default speed 10 instead of dividing by it. For example,
    // 3/2 gives round(7.5), which is 8.
    if (accel.numerator > 0 && accel.denominator > 0) {
        const double speed = std::round(static_cast<double>(accel.numerator) * kFifths / accel.denominator);
        feel.speed = static_cast<int>(std::clamp(speed, double{kMinSpeed}, double{kMaxSpeed}));
    }
    // A threshold of 0 is the server's own curve, which accelerates too.
    feel.precision = accel.threshold != 1;
    return feel;
}

bool ApplyPointerFeel(const CPaintManagerUI& pm, PointerFeel feel)
{
    Display* display = DisplayOf(pm);
    if (!display) return false;
    const XPointerAcceleration a = ToXAcceleration(feel);
    // Both flags True make the server take the new factor and the new threshold.
    XChangePointerControl(display, True, True, a.numerator, a.denominator, a.threshold);
    // Sends the request now, instead of waiting for the next event read to flush it.
    XFlush(display);
    return true;
}

std::optional<PointerFeel> ReadPointerFeel(const CPaintManagerUI& pm)
{
    Display* display = DisplayOf(pm);
    if (!display) return std::nullopt;
    XPointerAcceleration a;
    XGetPointerControl(display, &a.numerator, &a.denominator, &a.threshold);
    return FromXAcceleration(a);
}

void ShowPointerFeel(CJunovaUSBDevice* page, PointerFeel feel)
{
    if (!page) return;
    // A control that is missing, or is of another class, is skipped.
    if (auto* slider = dynamic_cast<CProgressUI*>(page->FindSubControl(L"pointer_speed_slider")))
        slider->SetValue(feel.speed);
    if (auto* check = dynamic_cast<COptionUI*>(page->FindSubControl(L"pointer_precision_check")))
        check->Selected(feel.precision, false);
}

}  // namespace shell
