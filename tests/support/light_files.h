// A user's own light effects as the lighting editor leaves them in a model's user folder: the
// config document's rows of named entries and one ".light" file per entry. Each file's steps are
// static and carry their file's red, so a played frame names the file it came from.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace testsupport {

// "LightInfo"[row] lists `entries` places; the numbered ones name the file "<guid>.light", the
// others are entries without a file.
inline void WriteLightConfig(const std::filesystem::path& file, int row, int entries,
                             const std::map<int, std::string>& guids)
{
    std::string text = R"({"LightInfo": [)";
    for (int r = 0; r <= row; ++r) {
        text += r ? ",[" : "[";
        for (int i = 0; r == row && i < entries; ++i) {
            text += i ? "," : "";
            const auto named = guids.find(i);
            text += named == guids.end()
                        ? R"({"LightName": "none"})"
                        : R"({"LightName": "effect )" + std::to_string(i) + R"(", "Guid": ")" + named->second + "\"}";
        }
        text += "]";
    }
    std::ofstream(file) << text << "]}";
}

inline void WriteLightFile(const std::filesystem::path& folder, const std::string& guid, int steps, int red)
{
    std::string text = R"({"LEDEffectList": [)";
    for (int i = 0; i < steps; ++i)
        text += std::string(i ? "," : "") + R"({"LEDREGMode": 1, "LEDBrightness": 4, "LEDSpeed": 4, "LEDDirection": 1,
            "LEDMultiColor": 0, "red": )" + std::to_string(red) + R"(, "green": 0, "blue": 0, "Time": 1000, "Cyle": 1})";
    std::ofstream(folder / (guid + ".light")) << text << "]}";
}

}  // namespace testsupport
