// What the keyboard's and the mouse's command sides share: keeping the first failure of a
// sequence, and turning a key's assignment into the entry of the device's key table.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "device_io/HidTransport.h"
#include "device_io/ProfileTypes.h"

namespace keycmd {

// Keeps the first failure of a sequence.
struct FirstFailure {
    int result = kCmdSuccess;
    int operator()(int step)
    {
        if (result == kCmdSuccess && step != kCmdSuccess)
            result = step;
        return step;
    }
};

// Assignment kinds whose p1 is a macro number.
constexpr bool IsMacroKind(std::uint8_t kind)
{
    return kind == 0x70 || kind == 0x71;
}

// The key's current assignment as the key table holds it. A macro goes by its slot: its place
// in `slots`, the macros in the order the keys first use them (extended here), which is also the
// order their data is sent in. A macro number past the list gives the key's default assignment.
inline KeyAssignment TableAssignment(const KeyInfo& key, int macroCount, std::vector<int>& slots)
{
    KeyAssignment a = key.current;
    if (!IsMacroKind(a.kind))
        return a;
    if (a.p1 >= macroCount)
        return key.defaults;
    auto at = std::find(slots.begin(), slots.end(), a.p1);
    if (at == slots.end())
        at = slots.insert(slots.end(), a.p1);
    a.p1 = static_cast<std::uint8_t>(at - slots.begin());
    return a;
}

}  // namespace keycmd
