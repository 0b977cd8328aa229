// Input tests run without a display: only injected events arrive, and installing a hook
// opens no X connection and starts no thread.
#pragma once

#include <cstdlib>

namespace input_test {
inline const bool kHeadless = [] {
    unsetenv("DISPLAY");
    return true;
}();
}  // namespace input_test
