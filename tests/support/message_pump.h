// The UI thread's messages dispatched until a condition holds or a deadline passes, for tests
// that wait on windows and workers posting to them.
#pragma once

#include <chrono>
#include <thread>

#include "platform/win32/window.h"

namespace test_support {

// True once pred holds; false when `ms` milliseconds went by first.
template <class Pred>
bool PumpUntil(Pred pred, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        MSG msg{};
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace test_support
