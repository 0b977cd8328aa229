// Bytes as the tests write them and compare them: "20 00 3F".
#pragma once

#include <cstdio>
#include <string>

#include "sim/Simulator.h"

inline std::string Hex(const sim::Bytes& bytes)
{
    std::string text;
    char part[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(part, sizeof part, "%02X", bytes[i]);
        text += (i ? " " : "") + std::string(part);
    }
    return text;
}
