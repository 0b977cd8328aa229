/*
 * Gives each mouse test its own temporary folder and plugs cable and receiver presentations of one
 * simulated mouse that share m_memory. It then opens them on a transport's two HID channels. Plug
 * must run before OpenOn or NotificationPath, because FindPath looks devices up by the ids Plug
 * stores. The side chosen in OpenOn decides whose traffic Sent reads. Commands and DataOf pick the
 * command byte and data out of those reports, and ClearLogs empties the traffic and firmware logs
 * so later checks see only new requests.
 */
#include "MouseFixture.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "device_io/JsonFileHelper.h"

namespace mouse_test {

namespace {

std::wstring FindPath(sim::DeviceId device, unsigned interfaceNumber, unsigned collection)
{
    CHidDevice scan;
    if (!scan.BeginEnumeration())
        return {};
    wchar_t want[64];
    // A path matches when it contains the collection as two hex digits followed by the device id
    // and interface; collection 4 of device 7, interface 1 gives "&col04#devsim.7.1#". A failed
    // enumeration or no match yields an empty string, which OpenOn rejects.
    std::swprintf(want, 64, L"&col%02x#devsim.%u.%u#", collection, device, interfaceNumber);
    while (LPCWSTR path = scan.NextPath()) {
        std::wstring text(path);
        if (text.find(want) != std::wstring::npos)
            return text;
    }
    return {};
}

}  // namespace

std::string Hex(const std::uint8_t* bytes, std::size_t n)
{
    std::string text;
    char part[4];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(part, sizeof part, "%02X", bytes[i]);
        // Bytes are joined by single spaces, with none before the first byte.
        text += (i ? " " : "") + std::string(part);
    }
    return text;
}

std::string Hex(const Bytes& bytes, std::size_t n)
{
    // n is clamped to the vector's size, so asking for 8 bytes of a 3-byte report prints three.
    return Hex(bytes.data(), std::min(n, bytes.size()));
}

void MouseTest::SetUp()
{
    // The pid and test name keep concurrent runs and tests apart. Any leftover folder of that name
    // is removed first.
    m_dir = std::filesystem::temp_directory_path() /
            ("mouse-test-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
}

void MouseTest::TearDown()
{
    // The transport is marked closed first, then both channels are closed. Only devices with a
    // non-zero id, meaning they were plugged, are unplugged.
    m_transport.m_bOpen = FALSE;
    m_transport.m_channelA.Close();
    m_transport.m_channelB.Close();
    for (sim::DeviceId id : {m_cable, m_receiver})
        if (id)
            Simulator().unplug(id);
    std::filesystem::remove_all(m_dir);
}

void MouseTest::Open(bool receiver)
{
    Plug();
    OpenOn(m_transport, receiver);
    m_commands.OnOpened();
}

void MouseTest::Plug()
{
    m_cable = Simulator().plug(sim::models::mouseOnCable(m_memory));
    m_receiver = Simulator().plug(sim::models::mouseReceiver(m_memory));
    m_cableFw = Simulator().firmwareAs<sim::models::MouseFirmware>(m_cable);
    m_receiverFw = Simulator().firmwareAs<sim::models::MouseFirmware>(m_receiver);
}

void MouseTest::OpenOn(CHidTransport& transport, bool receiver)
{
    const std::wstring cable = FindPath(m_cable, 1, 4);
    const std::wstring dongle = FindPath(m_receiver, 0, 5);
    ASSERT_FALSE(cable.empty());
    ASSERT_FALSE(dongle.empty());
    ASSERT_TRUE(transport.m_channelA.Open(cable.c_str(), TRUE, TRUE, TRUE, FALSE));
    ASSERT_TRUE(transport.m_channelB.Open(dongle.c_str(), TRUE, TRUE, TRUE, FALSE));
    transport.m_bOpen = TRUE;
    // Protocol mode is 2 for the receiver and 1 for the cable. m_receiverSide selects whose
    // traffic Sent reads and whose firmware Active returns.
    transport.SetProtocolMode(receiver ? 2 : 1);
    m_receiverSide = receiver;
}

std::wstring MouseTest::NotificationPath(bool receiver) const
{
    return receiver ? FindPath(m_receiver, 0, 4) : FindPath(m_cable, 1, 3);
}

std::vector<Bytes> MouseTest::Sent() const
{
    std::vector<Bytes> reports;
    // Only output reports whose first byte is 4 count as command requests.
    for (const sim::TrafficRecord& record : Simulator().traffic(m_receiverSide ? m_receiver : m_cable))
        if (record.kind == sim::ReportKind::Output && !record.bytes.empty() && record.bytes[0] == 4)
            reports.push_back(record.bytes);
    return reports;
}

std::vector<int> MouseTest::Commands() const
{
    std::vector<int> commands;
    for (const Bytes& report : Sent())
        commands.push_back(report[3]);
    return commands;
}

Bytes MouseTest::DataOf(int command) const
{
    Bytes data;
    // Byte 4 gives the data length and data starts at byte 8, so a report with r[4] = 30 adds
    // bytes 8 to 37.
    for (const Bytes& r : Sent())
        if (r[3] == command)
            data.insert(data.end(), r.begin() + 8, r.begin() + 8 + r[4]);
    return data;
}

void MouseTest::ClearLogs()
{
    for (sim::DeviceId id : {m_cable, m_receiver})
        if (id)
            Simulator().clearTraffic(id);
    for (auto& fw : {m_cableFw, m_receiverFw})
        if (fw)
            fw->clearCommands();
}

void MouseTest::WriteFile(const std::string& name, const std::string& text) const
{
    std::ofstream(m_dir / name, std::ios::binary) << text;
}

CDuiString MouseTest::Folder() const
{
    return Utf8ToDuiString(m_dir.string() + "/");
}

}  // namespace mouse_test
