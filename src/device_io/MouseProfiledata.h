// The mouse page's profile: DPI stages, system settings, screen settings, sensor corrections.
#pragma once

#include <vector>

#include "device_io/BasicProfiledata.h"

class CMouseProfiledata : public CBasicProfiledata {
public:
    CMouseProfiledata();

    // Exactly the current profile's stages; the template's when the profile has none.
    std::vector<DpiStage> GetDPIStages();
    void SetDPIStages(std::vector<DpiStage> stages);
    void SetStageActive(int stage);
    // The active stage that GetDPIStages read or SetStageActive set.
    int GetStageActive() const;

    MouseSystemStages GetSystemStages();
    void SetSystemStages(MouseSystemStages stages);

    MouseScreenBlock GetScreenStages();
    void SetScreenStages(MouseScreenBlock block);

    std::vector<CorrectInfoEntry> GetCorrectInfo();

    // The screen editor's own frame interval (top level, not "ScreenStages").
    void SetFrameIntervalTime(int interval);
    int GetFrameIntervalTime();

private:
    std::vector<DpiStage> m_lastDpiStages;
    int m_activeStage = 0;
    MouseSystemStages m_lastSystemStages{};
    std::vector<CorrectInfoEntry> m_lastCorrectInfo;
    MouseScreenBlock m_lastScreenBlock{};
};
