// "Language.config", the list of interface languages beside the program: any bytes must read
// as a list (possibly empty), never crash, and an id lookup must stay inside it.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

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
    return 0;
}
