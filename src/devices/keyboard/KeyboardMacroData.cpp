/*
 * Turns a profile's macros into one device block: ReadMacroGuids lists the macros in macro.config,
 * ReadMacroEvents loads each one's event records from its .mac file, and PackMacroBlock lays them
 * out behind a header and an offset table.
 */
#include "devices/keyboard/KeyboardMacroData.h"

#include "device_io/DeviceProtocol.h"
#include "device_io/ProfilePaths.h"
#include "device_io/JsonFileHelper.h"

namespace keyboard {

namespace {

bool IsPlainFileName(const std::string& name)
{
    // Only a bare name passes, so the joined name has no separator, drive colon or parent step.
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0' || c == ':')
            return false;
    return true;
}

void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::size_t value)
{
    // Low byte first; bits above 16 are dropped, hence the length limit in PackMacroBlock.
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

std::optional<std::vector<std::string>> ReadMacroGuids(const CDuiString& folder)
{
    const CDuiString path = profile_paths::InFolder(folder, L"macro.config");
    const Json::Value document = JsonFileHelper().LoadJsonFile(path.GetData());
    if (!document.isObject() || !document.isMember("MacroInfo") || !document["MacroInfo"].isArray())
        return std::nullopt;
    std::vector<std::string> guids;
    for (const Json::Value& entry : document["MacroInfo"]) {
        // An entry without a string Guid keeps its slot as an empty name, so positions follow the
        // file; ReadMacroEvents then gives that name no events.
        const bool named = entry.isObject() && entry["Guid"].isString();
        guids.push_back(named ? entry["Guid"].asString() : std::string());
    }
    return guids;
}

std::vector<std::uint8_t> ReadEventsFile(const CDuiString& path)
{
    std::vector<std::uint8_t> events;
    const Json::Value document = JsonFileHelper().LoadJsonFile(path.GetData());
    // A missing or malformed file gives no events, not an error.
    if (!document.isObject() || !document.isMember("Events") || !document["Events"].isArray())
        return events;
    for (const Json::Value& event : document["Events"]) {
        DeviceMacroEvent record{};
        ReadMacroEvent(event, record.data());
        events.insert(events.end(), record.begin(), record.end());
    }
    return events;
}

std::vector<std::uint8_t> ReadMacroEvents(const CDuiString& folder, const std::string& guid)
{
    if (!IsPlainFileName(guid))
        return {};
    return ReadEventsFile(profile_paths::InFolder(folder, Utf8ToDuiString(guid + ".mac")));
}

std::size_t MacroBlockLength(const std::vector<std::vector<std::uint8_t>>& macros)
{
    std::size_t length = kMacroBlockHeaderLength;
    // Per macro a 2-byte offset, a 4-byte record head and its bytes cut to whole groups of 4:
    // macros of 8 and 6 bytes add 14 and 10.
    for (const auto& events : macros)
        length += 2 + 4 + events.size() / 4 * 4;
    return length;
}

std::optional<MacroDataBlock> PackMacroBlock(const std::vector<std::vector<std::uint8_t>>& macros)
{
    const std::size_t length = MacroBlockLength(macros);
    if (length > 0xFFFF)
        return std::nullopt;
    std::vector<std::uint8_t> block(length, 0);
    Put16(block, 0, kMacroBlockMarker);
    Put16(block, 2, length);
    Put16(block, 4, macros.size());
    // With two 8-byte macros the first record sits 4 past the header and the second 12 further on;
    // each holds its event count, two zero bytes, then the events.
    std::size_t record = kMacroBlockHeaderLength + 2 * macros.size();
    for (std::size_t i = 0; i < macros.size(); ++i) {
        const std::size_t count = macros[i].size() / 4;
        Put16(block, kMacroBlockHeaderLength + 2 * i, record);
        Put16(block, record, count);
        std::copy(macros[i].begin(), macros[i].begin() + static_cast<std::ptrdiff_t>(count * 4),
                  block.begin() + static_cast<std::ptrdiff_t>(record + 4));
        record += 4 + count * 4;
    }
    return block;
}

}  // namespace keyboard
