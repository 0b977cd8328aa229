// The main window's own user files as their stores read them: "AudioFile.json" (the audio-light
// styles), "color_option_info.config" (the colour picker) and "updatetime.config" (Settings).
// Whatever the bytes, a usable file reads into its record; an unusable one is kept aside whole,
// never lost.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "device_io/UserFile.h"
#include "device_io/UserNotices.h"
#include "fuzz_support.h"
#include "shell/AudioLight.h"
#include "shell/StoreFiles.h"
#include "update/SetWnd.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh file holding the bytes, nothing kept beside it from an earlier input.
fs::path Place(const char* name, const std::string& bytes) {
    const fs::path folder = fuzz::scratch() / "data" / "stores";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path file = folder / name;
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    return file;
}

// An unusable file goes aside whole; the path is then free.
void KeepsAside(const fs::path& file, const std::string& bytes) {
    fs::path kept;
    const bool moved = user_file::SetAside(CDuiString(file.wstring().c_str()), &kept) == user_file::Aside::Kept;
    fuzz::expect(moved && Slurp(kept) == bytes && !fs::exists(file), "an unusable file is kept aside whole");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    fs::path file = Place("AudioFile.json", bytes);
    Json::Value doc;
    switch (shell::ReadAudioFile(file.wstring(), doc)) {
    case shell::StoreFile::Usable: {
        const Json::Value device = doc.get("Device", Json::Value());
        fuzz::expect(device.isNull() || device.isObject(), "a usable audio file has an object for its styles");
        (void)shell::ReadAudioLightInfo(device.get("AudioLightInfo", Json::Value()));
        break;
    }
    case shell::StoreFile::Unusable:
        fuzz::expect(doc.isNull() || (doc.isObject() && !doc.isMember("Device")), "only the other members are saved");
        KeepsAside(file, bytes);
        break;
    case shell::StoreFile::Nothing:
        fuzz::expect(bytes.empty(), "only an empty audio file holds nothing");
        break;
    }

    file = Place("color_option_info.config", bytes);
    switch (shell::ReadColorOptionFile(file.wstring(), doc)) {
    case shell::StoreFile::Usable:
        (void)shell::ReadColorOptionInfo(doc);
        break;
    case shell::StoreFile::Unusable:
        KeepsAside(file, bytes);
        break;
    case shell::StoreFile::Nothing:
        fuzz::expect(bytes.empty(), "only an empty colour file holds nothing");
        break;
    }

    file = Place("updatetime.config", bytes);
    CDuiString date;
    if (update::ReadCheckDateFile(file.wstring(), date) == update::CheckDateFile::Unusable) KeepsAside(file, bytes);

    user_notices::Take();
    return 0;
}
