/*
 * Keeps the installed bus in one atomic pointer, readable from any thread.
 */
#include "platform/win32/remote.h"

#include <atomic>

namespace {
std::atomic<Win32Bus*> g_bus{nullptr};
}

void Win32SetBus(Win32Bus* bus) { g_bus.store(bus); }

Win32Bus* Win32GetBus() { return g_bus.load(); }
