/*
 * Covers the page's key and macro actions, which pass through to the command layer. Macro numbers
 * are positions in the guid list read from the user folder, and that list is re-read on each call.
 * Command results become 1 or 0 for the page, except for the macro writes, which return
 * WriteMacroData's result.
 */
#include "devices/keyboard/KeyboardMacroData.h"
#include "devices/mouse/JunovaMouseDevice.h"

// The page's map is cleared and refilled for all eleven keys, unmapped ones included with 170.
void CJunovaMouseDevice::MapKeyButtons()
{
    m_commands.MapKeyButtons();
    m_keyPositions.clear();
    for (int b = 0; b < mouse::kKeyCount; ++b)
        m_keyPositions[static_cast<std::uint8_t>(b)] = m_commands.KeyPosition(b);
}

std::vector<int> CJunovaMouseDevice::GetMacroNumbers()
{
    const auto guids = keyboard::ReadMacroGuids(GetUserFolder());
    if (!guids)
        return {};
    // The guid count bounds the macro numbers that GetMacroList may assign.
    return m_commands.GetMacroList(m_keys, static_cast<int>(guids->size()));
}

std::vector<MacroListEntry> CJunovaMouseDevice::GetMacroList()
{
    std::vector<MacroListEntry> list;
    const auto guids = keyboard::ReadMacroGuids(GetUserFolder());
    if (!guids)
        return list;
    for (int m : m_commands.GetMacroList(m_keys, static_cast<int>(guids->size()))) {
        MacroListEntry entry;
        entry.guid = Utf8ToDuiString((*guids)[static_cast<std::size_t>(m)]);
        // A number without a cached name keeps the entry's default name.
        if (static_cast<std::size_t>(m) < m_macroNames.size())
            entry.name = m_macroNames[static_cast<std::size_t>(m)];
        list.push_back(entry);
    }
    return list;
}

int CJunovaMouseDevice::WriteKeyTable(int blockIndex, std::vector<KeyInfo> keys)
{
    const auto guids = keyboard::ReadMacroGuids(GetUserFolder());
    const int macros = guids ? static_cast<int>(guids->size()) : 0;
    const bool taken = m_commands.WriteKeyTable(blockIndex, keys, macros) == kCmdSuccess;
    // Save stops being offered after every write attempt, whether it was taken or not.
    m_keyTableNotTaken = !taken;
    // A refusal waits for the next reconnect before Save is offered again.
    m_keySaveOffered = false;
    return taken ? 1 : 0;
}

int CJunovaMouseDevice::WriteCurrentKeyTable(int blockIndex)
{
    return WriteKeyTable(blockIndex, m_keys);
}

int CJunovaMouseDevice::WriteMacroNumbers(const std::vector<int>& macros)
{
    return m_commands.WriteMacroData(macros, GetUserFolder());
}

int CJunovaMouseDevice::WriteMacroData(std::vector<MacroListEntry> macros)
{
    // The entries name their macros by Guid; the device wants their numbers in the list file.
    const auto guids = keyboard::ReadMacroGuids(GetUserFolder());
    // Without a guid list, WriteMacroData finds none either and sends nothing.
    if (!guids)
        return m_commands.WriteMacroData({}, GetUserFolder());
    std::vector<int> numbers;
    for (const MacroListEntry& entry : macros) {
        const std::string guid = WideToUtf8(entry.guid.GetData());
        const auto at = std::find(guids->begin(), guids->end(), guid);
        // A guid not in the list gives -1, which becomes empty events and keeps the other entries
        // in place.
        numbers.push_back(at == guids->end() ? -1 : static_cast<int>(at - guids->begin()));
    }
    return WriteMacroNumbers(numbers);
}

int CJunovaMouseDevice::WriteShootData()
{
    return m_commands.WriteShootData(GetUserFolder()) == kCmdSuccess ? 1 : 0;
}
