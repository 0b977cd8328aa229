// The Win32 subset, in one include.
#pragma once

#include "platform/win32/clock.h"
#include "platform/win32/errors.h"
#include "platform/win32/handle.h"
#include "platform/win32/module.h"
#include "platform/win32/rect.h"
#include "platform/win32/remote.h"
#include "platform/win32/sync.h"
#include "platform/win32/window.h"
#include "platform/win32/wintypes.h"

#if __has_include("platform/win32/files.h")
#include "platform/win32/files.h"
#endif
#if __has_include("platform/win32/profile.h")
#include "platform/win32/profile.h"
#endif
#if __has_include("platform/win32/registry.h")
#include "platform/win32/registry.h"
#endif
#if __has_include("platform/win32/shell.h")
#include "platform/win32/shell.h"
#endif
#if __has_include("platform/win32/text.h")
#include "platform/win32/text.h"
#endif
#if __has_include("platform/win32/trace.h")
#include "platform/win32/trace.h"
#endif
#if __has_include("platform/win32/localtime.h")
#include "platform/win32/localtime.h"
#endif
#if __has_include("platform/win32/bus.h")
#include "platform/win32/bus.h"
#endif
