/*
 * Backs the keyboard fixture, which gives each test its own temporary folder. Each test also gets
 * a cable keyboard and a receiver plugged into the simulator over one shared memory, and a
 * transport with the cable's command collection on channel A and the receiver's on channel B. Plug
 * must run before OpenOn, because OpenOn finds both devices' paths by their simulator ids; Open
 * does both. Sent and Commands read back what the active side received. TearDown closes the
 * channels, unplugs the devices and deletes the folder.
 */
#include "KeyboardFixture.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "device_io/JsonFileHelper.h"

namespace keyboard_test {

namespace {

// Enumerates HID paths and returns the first one that contains the pattern. For example,
// collection 4, device 3 and interface 1 give "&col04#devsim.3.1#", with the collection printed in
// hex. The result is empty when enumeration fails or nothing matches.
std::wstring FindPath(sim::DeviceId device, unsigned interfaceNumber, unsigned collection)
{
    CHidDevice scan;
    if (!scan.BeginEnumeration())
        return {};
    wchar_t want[64];
    std::swprintf(want, 64, L"&col%02x#devsim.%u.%u#", collection, device, interfaceNumber);
    while (LPCWSTR path = scan.NextPath()) {
        std::wstring text(path);
        if (text.find(want) != std::wstring::npos)
            return text;
    }
    return {};
}

}  // namespace

std::string Hex(const Bytes& bytes, std::size_t n)
{
    std::string text;
    char part[4];
    // Stops at the shorter of n and the report: n = 8 on a 3-byte report gives three pairs, and an
    // empty report gives "".
    for (std::size_t i = 0; i < std::min(n, bytes.size()); ++i) {
        std::snprintf(part, sizeof part, "%02X", bytes[i]);
        text += (i ? " " : "") + std::string(part);
    }
    return text;
}

Bytes FromHex(const std::string& text)
{
    Bytes bytes;
    // Reads two hex digits at every third position, so any single separator works: "04 28 38"
    // gives {0x04, 0x28, 0x38}. An empty string gives no bytes, and a non-hex pair makes
    // std::stoul throw.
    for (std::size_t i = 0; i + 1 < text.size() + 1; i += 3)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

void KeyboardTest::SetUp()
{
    // The process id and test name keep concurrent runs and tests apart; remove_all clears
    // whatever an earlier run with the same pid left behind.
    m_dir = std::filesystem::temp_directory_path() /
            ("keyboard-test-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
    // The model's effect list: light-mode index i has device code i.
    std::vector<std::uint8_t> codes;
    for (int i = 0; i < 32; ++i)
        codes.push_back(static_cast<std::uint8_t>(i));
    m_commands.SetEffectCodes(codes);
}

void KeyboardTest::TearDown()
{
    // The transport is closed first, then each device still plugged is unplugged; an id of 0 means
    // Plug never ran.
    m_transport.m_bOpen = FALSE;
    m_transport.m_channelA.Close();
    m_transport.m_channelB.Close();
    for (sim::DeviceId id : {m_cable, m_receiver})
        if (id)
            Simulator().unplug(id);
    std::filesystem::remove_all(m_dir);
}

void KeyboardTest::Open(bool receiver)
{
    Plug();
    OpenOn(m_transport, receiver);
}

void KeyboardTest::Plug()
{
    // Both models are built on m_memory, so the cable and the receiver present the same keyboard;
    // the firmware handles are kept for fault injection and command logs.
    m_cable = Simulator().plug(sim::models::keyboardOnCable(m_memory, m_cableLayout));
    m_receiver = Simulator().plug(sim::models::keyboardReceiver(m_memory));
    m_cableFw = Simulator().firmwareAs<sim::models::KeyboardFirmware>(m_cable);
    m_receiverFw = Simulator().firmwareAs<sim::models::KeyboardFirmware>(m_receiver);
}

void KeyboardTest::OpenOn(CHidTransport& transport, bool receiver)
{
    const std::wstring cable = FindPath(m_cable, 1, 4);
    const std::wstring dongle = FindPath(m_receiver, 1, 4);
    ASSERT_FALSE(cable.empty());
    ASSERT_FALSE(dongle.empty());
    // Both channels are opened whichever side is asked for. Only the protocol mode and
    // m_receiverSide depend on receiver, and m_receiverSide chooses whose traffic Sent reads.
    ASSERT_TRUE(transport.m_channelA.Open(cable.c_str(), TRUE, TRUE, TRUE, FALSE));
    ASSERT_TRUE(transport.m_channelB.Open(dongle.c_str(), TRUE, TRUE, TRUE, FALSE));
    transport.m_bOpen = TRUE;
    transport.SetProtocolMode(receiver ? 2 : 1);
    m_receiverSide = receiver;
}

std::wstring KeyboardTest::NotificationPath(bool receiver) const
{
    return FindPath(receiver ? m_receiver : m_cable, 1, 3);
}

std::vector<Bytes> KeyboardTest::Sent() const
{
    std::vector<Bytes> reports;
    for (const sim::TrafficRecord& record : Simulator().traffic(m_receiverSide ? m_receiver : m_cable))
        if (record.kind == sim::ReportKind::Output && !record.bytes.empty() && record.bytes[0] == 4)
            reports.push_back(record.bytes);
    return reports;
}

std::vector<int> KeyboardTest::Commands() const
{
    std::vector<int> commands;
    for (const Bytes& report : Sent())
        commands.push_back(report[3]);
    return commands;
}

void KeyboardTest::ClearLogs()
{
    for (sim::DeviceId id : {m_cable, m_receiver})
        if (id)
            Simulator().clearTraffic(id);
    // A firmware pointer is null for a side that was never plugged.
    for (auto& fw : {m_cableFw, m_receiverFw})
        if (fw)
            fw->clearCommands();
}

void KeyboardTest::LoadProfile()
{
    m_profile.SetDefaultPath(Utf8ToDuiString(std::string(CORVANE_TEMPLATES) + "/keyboard.Json"));
    // The user file lives in the test folder, which TearDown deletes.
    m_profile.SetUserPath(Utf8ToDuiString((m_dir / "keyboard-user.Json").string()));
    m_profile.LoadProfile(m_profile.GetUserPath());
}

void KeyboardTest::WriteFile(const std::string& name, const std::string& text) const
{
    // Binary mode writes the text byte for byte, with no newline translation.
    std::ofstream(m_dir / name, std::ios::binary) << text;
}

CDuiString KeyboardTest::Folder() const
{
    // Ends with a separator so a file name can be appended directly.
    return Utf8ToDuiString(m_dir.string() + "/");
}

}  // namespace keyboard_test
