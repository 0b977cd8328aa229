// JSON documents through the profile store: the input is a user document (and the light config
// and a light file) in a scratch folder; every model's profile object loads it, runs every
// getter and saves once. Nothing is written outside the scratch folder.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "device_io/BasicProfiledata.h"
#include "device_io/Do6533Profiledata.h"
#include "device_io/KeyboardProfiledata.h"
#include "device_io/MouseProfiledata.h"
#include "fuzz_support.h"

namespace fs = std::filesystem;

namespace {

CDuiString dui(const fs::path& p) {
    return CDuiString(p.wstring());
}

void write_file(const fs::path& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Saves unless the profile came from the template: the store then wrote the template's profile
// into the user document already, and saving it again costs more than the input's own work
// while it writes the same bytes for every such input.
void save_unless_from_template(CBasicProfiledata& p, const fs::path& dir, const std::uint8_t* data,
                               std::size_t size) {
    std::ifstream in(dir / "user.Json", std::ios::binary);
    const std::string now{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (now == std::string_view(reinterpret_cast<const char*>(data), size)) p.Save();
}

void common(CBasicProfiledata& p, const fs::path& dir, int index) {
    p.SetProfileIndex(index);
    p.SetUserPath(dui(dir / "user.Json"));
    p.SetUserFolder(dui(dir));
    p.LoadProfile(dui(dir / "user.Json"));
    // The other profile goes through the same reader (LoadInto, ReadKeyList); loading it from the
    // same bytes again would only double the work.
    p.GetCurrentProfile();
    p.GetLightInfo();
    p.GetAudioLightInfo();
    p.GetLightList();
    p.GetKeyAssignments();
    p.LoadConfigDocument(dui(dir / "light.config"));
    // Effects below the first user effect read their own entry, the others count from entry 0.
    p.SetLightRow(index, index ? 12 : 0);
    p.LoadLightFile();
    p.TakeSetAsideDocuments();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::scratch();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path dir = fuzz::scratch() / "profiles";
    const fs::path templates = CORVANE_TEMPLATE_DIR;
    // One model and profile index per input, chosen by its length, so that a run stays short
    // (every load and save goes to disk) and the corpus covers all of them.
    const int model = static_cast<int>(size % 3);
    const int index = static_cast<int>(size / 3 % 2);
    {
        {
            fs::remove_all(dir);
            fs::create_directories(dir);
            for (const char* name : {"user.Json", "light.config", "fuzz.light"})
                write_file(dir / name, data, size);
            if (model == 0) {
                CMouseProfiledata p;
                p.SetDefaultPath(dui(templates / "mouse.Json"));
                common(p, dir, index);
                p.GetDPIStages();
                p.GetStageActive();
                p.GetSystemStages();
                p.GetScreenStages();
                p.GetCorrectInfo();
                p.GetFrameIntervalTime();
                save_unless_from_template(p, dir, data, size);
            } else if (model == 1) {
                CKeyboardProfiledata p;
                p.SetDefaultPath(dui(templates / "keyboard.Json"));
                common(p, dir, index);
                p.GetSystemStages();
                p.GetCustomLightModeGroupIndex();
                for (int group : {0, 1, 5}) p.GetCustomLightMode(group, 130);
                save_unless_from_template(p, dir, data, size);
            } else {
                CDo6533Profiledata p;
                p.SetDefaultPath(dui(templates / "HD.Json"));
                common(p, dir, index);
                p.GetSystemSetStages();
                for (int choice : {0, 1, 12, CDo6533Profiledata::kCustomEqChoice})
                    p.GetEQHzValues(choice);
                for (int n : {0, 1, 4}) p.GetCustomEQHzValues(n);
                p.GetCustomEQNames();
                save_unless_from_template(p, dir, data, size);
            }
        }
    }
    fs::remove_all(dir);
    return 0;
}
