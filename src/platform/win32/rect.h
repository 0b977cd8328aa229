// Rectangle helpers.
#pragma once

#include "platform/win32/wintypes.h"

// True when pt lies inside rect: left and top edges included, right and bottom excluded.
BOOL PtInRect(const RECT* rect, POINT pt);
