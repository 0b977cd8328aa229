// "Language.config", the list of interface languages beside the program: any bytes must read
// as a list (possibly empty), never crash, and an id lookup must stay inside it.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "device_io/JsonFileHelper.h"
#include "devices/mouse/MouseScreenOps.h"
#include "fuzz_support.h"
#include "shell/Language.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path file = fuzz::scratch() / "Language.config";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const std::vector<shell::LanguageEntry> entries = shell::ReadLanguageList(file.wstring());
    for (const shell::LanguageEntry& entry : entries) {
        const int index = shell::FindLanguageIndex(entries, entry.id);
        if (index < 0 || static_cast<std::size_t>(index) >= entries.size() || entries[index].id != entry.id) std::abort();
    }
    // The mouse page reads the same file for its screen's language.
    const Json::Value document = JsonFileHelper().LoadJsonFile(file.wstring().c_str());
    for (long long id : {1033LL, 2052LL, -1LL}) {
        const int position = mouse::LanguagePosition(document, id);
        const bool listed = document.isObject() && document["Language"].isArray();
        if (position < 0 || (position > 0 && (!listed || position >= static_cast<int>(document["Language"].size()))))
            std::abort();
    }
    return 0;
}
