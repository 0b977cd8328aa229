// The list documents a device page reads: the input is the macro list, the light config and the
// owed-write mark of a model's user folder, and also goes through the readers of
// "default_light.json" rows. A list that cannot be read must be kept aside and the page's names
// kept; a mark owes a write unless it says it owes none.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "device_io/JsonFileHelper.h"
#include "devices/JunovaUSBDevice.h"
#include "devices/SettingsOwedMark.h"
#include "fuzz_support.h"

namespace fs = std::filesystem;

namespace {

class ListPage : public CJunovaUSBDevice {
public:
    using CJunovaUSBDevice::LoadMacroAndLightListsFrom;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fs::path model = fuzz::scratch() / "data" / "Dodaruvuri" / "FuzzModel";
    fs::create_directories(model);
    for (const char* name : {"macro.config", "pelmo_light.config", "SettingsOwed.config"})
        std::ofstream(model / name, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    ListPage page;
    page.SetModelName(L"FuzzModel");
    page.SetConfigFileName(L"pelmo_light");
    page.SetDefaultLightIndex(size % 5);
    page.LoadMacroAndLightListsFrom(L"macro.config", nullptr);
    // An unreadable list is moved aside and the new page's (empty) names are kept.
    if (!fs::exists(model / "macro.config"))
        fuzz::expect(page.GetMacroNames().empty(), "names kept from an unreadable list");

    const CDuiString folder = CDuiString((model.wstring() + L"/").c_str());
    // The file is read up to its first zero byte, as every user document is.
    std::string_view text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));
    const bool owed = settings_owed::IsMarked(folder);
    fuzz::expect(owed == settings_owed::TextOwes(text), "the mark reads as its text");
    Json::Value mark;
    if (!owed)
        fuzz::expect(ParseJsonText(text, mark) && mark.isObject() && mark["SettingsOwed"] == Json::Value(false),
                     "only a mark that says so owes nothing");

    Json::Value document;
    if (ParseJsonText(std::string_view(reinterpret_cast<const char*>(data), size), document)) {
        std::vector<CDuiString> names, areas;
        std::vector<int> shown;
        std::vector<std::uint32_t> codes;
        for (const int row : {-1, 0, 1, 3, 4, 1 << 30}) {
            page_lists::ReadLightModes(document, row, names, shown, codes);
            fuzz::expect(names.size() == shown.size() && names.size() == codes.size(),
                         "one shown flag and one code per light mode");
            page_lists::ReadNameRow(document, "AreaLightName", row, areas);
        }
        page_lists::ReadMacroNames(document);
    }
    fs::remove_all(model);
    return 0;
}
