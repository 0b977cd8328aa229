// The keyboard page's profile: system settings and the per-key colours of the custom groups.
#pragma once

#include <vector>

#include "device_io/BasicProfiledata.h"

class CKeyboardProfiledata : public CBasicProfiledata {
public:
    CKeyboardProfiledata();

    KeyboardSystemStages GetSystemStages();
    void SetSystemStages(KeyboardSystemStages stages);

    // The colours of count LEDs of a custom group; missing groups and entries are created as
    // zero colours in the profile.
    std::vector<LedColor> GetCustomLightMode(int group, int count);
    void SetCustomLightColor(std::vector<LedColor> colors, int group);
    void SetCustomLightModeGroupIndex(int group);
    int GetCustomLightModeGroupIndex();

private:
    KeyboardSystemStages m_lastSystemStages{};
    std::vector<LedColor> m_lastCustomColors;
    int m_lastCustomGroup = 0;
};
