/*
 * Point-in-rectangle test; a null rectangle contains no point.
 */
#include "platform/win32/rect.h"

BOOL PtInRect(const RECT* rect, POINT pt) {
    if (!rect) return FALSE;
    return pt.x >= rect->left && pt.x < rect->right && pt.y >= rect->top && pt.y < rect->bottom
               ? TRUE
               : FALSE;
}
