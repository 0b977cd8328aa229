// The headset page's profile: audio settings, equaliser presets and the user's own equalisers.
#pragma once

#include <vector>

#include "device_io/BasicProfiledata.h"

class CDo6533Profiledata : public CBasicProfiledata {
public:
    // Equaliser choice of the user's own equaliser; it has no preset row.
    static constexpr int kCustomEqChoice = 13;
    static constexpr int kBandCount = 10;

    CDo6533Profiledata();

    HeadsetSystemSetStages GetSystemSetStages();
    void SetSystemSetStages(HeadsetSystemSetStages stages);

    // Ten band values, band 0 first. Missing rows are created with ten bands of 0.
    std::vector<int> GetEQHzValues(int choice);
    void SetEQHzValue(int choice, std::vector<int> values);
    std::vector<int> GetCustomEQHzValues(int n);
    void SetCustomEQHzValue(int n, std::vector<int> values);

    std::vector<CDuiString> GetCustomEQNames();
    void SetCustomEQName(std::vector<CDuiString> names);
    // Removes own equaliser n: its band row and its name, so the later ones keep theirs.
    void RemoveCustomEQ(int n);

private:
    std::vector<int> ReadBands(const char* member, int row);
    void WriteBands(const char* member, int row, const std::vector<int>& values);

    HeadsetSystemSetStages m_lastSystemSetStages{};
};
