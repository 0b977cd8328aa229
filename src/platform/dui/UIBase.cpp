/*
 * Rectangle helpers for layout and hit testing. Rectangles are half-open: the right and bottom
 * edges lie outside.
 */
#include "platform/dui/UIBase.h"

#include <algorithm>

bool UIIntersectRect(RECT* out, const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    // Rectangles that only touch share nothing: {0,0,10,10} and {10,0,20,10} meet at x=10, which
    // gives right == left.
    if (r.right <= r.left || r.bottom <= r.top) {
        *out = RECT{0, 0, 0, 0};
        return false;
    }
    *out = r;
    return true;
}

bool UIPtInRect(const RECT& rc, POINT pt) {
    return pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
}

bool CDuiRect::Intersect(const RECT& a, const RECT& b) { return UIIntersectRect(this, a, b); }

// An empty rc is skipped; an empty this takes rc as it is; otherwise the result grows to the
// bounding box of both.
void CDuiRect::Join(const RECT& rc) {
    if (rc.right <= rc.left || rc.bottom <= rc.top) return;
    if (IsEmpty()) {
        *static_cast<RECT*>(this) = rc;
        return;
    }
    left = std::min(left, rc.left);
    top = std::min(top, rc.top);
    right = std::max(right, rc.right);
    bottom = std::max(bottom, rc.bottom);
}
