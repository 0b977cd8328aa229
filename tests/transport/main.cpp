/*
 * Test program for the HID transport, run against a simulator served by the support library. main
 * passes g_served to RunAllTestsServed, and every helper reaches the simulator through it. A test
 * plugs simulated mouse or keyboard models, and FindPath locates their HID paths by their instance
 * text. The open helpers then attach the transport's two channels and pick a protocol mode along
 * with the matching m_crc flag. Sent and ClearLogs read and reset the simulator's traffic and the
 * firmware command logs, and TearDown closes both channels and unplugs whatever was plugged.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "TransportFixture.h"
#include "platform/hid/devsim_wire.h"
#include "sim/Server.h"
#include "support/served_simulator.h"

namespace transport_test {

namespace {

using Served = test_support::ServedSimulator;

// Simulator() dereferences this pointer without a check, so it must point at the served simulator
// before any fixture helper runs.
Served* g_served = nullptr;

}  // namespace

sim::Simulator& Simulator()
{
    return g_served->simulator;
}

// Scans every enumerated HID path and returns the first one containing the wanted instance text,
// or an empty string if enumeration fails or nothing matches. For example, device 3, interface 1,
// collection 4 gives "&col04#devsim.3.1#", while collection 0 drops the "&col" part.
std::wstring FindPath(sim::DeviceId device, unsigned interfaceNumber, unsigned collection)
{
    CHidDevice scan;
    if (!scan.BeginEnumeration())
        return {};
    // The instance part names device and interface; "&colNN" comes right before it when the
    // interface has several collections.
    wchar_t want[64];
    if (collection)
        std::swprintf(want, 64, L"&col%02x#devsim.%u.%u#", collection, device, interfaceNumber);
    else
        std::swprintf(want, 64, L"#devsim.%u.%u#", device, interfaceNumber);
    while (LPCWSTR path = scan.NextPath()) {
        std::wstring text(path);
        if (text.find(want) != std::wstring::npos)
            return text;
    }
    return {};
}

void TransportTest::TearDown()
{
    // m_bOpen is cleared before the channels close, so the transport is marked closed first.
    m_transport.m_bOpen = FALSE;
    m_transport.m_channelA.Close();
    m_transport.m_channelB.Close();
    // An id of zero means that side was never plugged, so it is skipped.
    for (sim::DeviceId id : {m_cable, m_receiver})
        if (id)
            Simulator().unplug(id);
}

// Both models are built from the same m_memory. The firmware pointers are kept so ClearLogs can
// reset their command logs.
void TransportTest::PlugMouse(bool cable, bool receiver)
{
    m_memory = sim::models::mouseMemory();
    if (cable) {
        m_cable = Simulator().plug(sim::models::mouseOnCable(m_memory));
        m_cableFw = Simulator().firmwareAs<sim::models::PeripheralFirmware>(m_cable);
    }
    if (receiver) {
        m_receiver = Simulator().plug(sim::models::mouseReceiver(m_memory));
        m_receiverFw = Simulator().firmwareAs<sim::models::PeripheralFirmware>(m_receiver);
    }
}

void TransportTest::PlugKeyboard()
{
    m_memory = sim::models::keyboardMemory();
    m_cable = Simulator().plug(sim::models::keyboardOnCable(m_memory));
    m_cableFw = Simulator().firmwareAs<sim::models::PeripheralFirmware>(m_cable);
}

void TransportTest::OpenCable()
{
    // The cable is reached on interface 1, collection 4. A failed ASSERT returns early and leaves
    // m_bOpen as it was.
    const std::wstring path = FindPath(m_cable, 1, 4);
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(m_transport.m_channelA.Open(path.c_str(), TRUE, TRUE, TRUE, FALSE));
    m_transport.m_bOpen = TRUE;
    m_transport.SetProtocolMode(1);
    m_crc = false;
}

void TransportTest::OpenReceiver()
{
    // The receiver is reached on interface 0, collection 5, and it uses protocol mode 2 with CRC
    // on.
    const std::wstring path = FindPath(m_receiver, 0, 5);
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(m_transport.m_channelB.Open(path.c_str(), TRUE, TRUE, TRUE, FALSE));
    m_transport.m_bOpen = TRUE;
    m_transport.SetProtocolMode(2);
    m_crc = true;
}

void TransportTest::OpenMode(bool crc)
{
    PlugMouse(true, true);
    OpenCable();
    OpenReceiver();
    // OpenReceiver has already set mode 2, so this overrides it. The requested mode wins and m_crc
    // is set to match.
    m_transport.SetProtocolMode(crc ? 2 : 1);
    m_crc = crc;
}

std::vector<Bytes> TransportTest::Sent(sim::DeviceId device) const
{
    std::vector<Bytes> reports;
    for (const sim::TrafficRecord& record : Simulator().traffic(device))
        if (record.kind == sim::ReportKind::Output && !record.bytes.empty() && record.bytes[0] == 4)
            reports.push_back(record.bytes);
    return reports;
}

void TransportTest::ClearLogs()
{
    for (sim::DeviceId id : {m_cable, m_receiver})
        if (id)
            Simulator().clearTraffic(id);
    for (auto& fw : {m_cableFw, m_receiverFw})
        if (fw)
            fw->clearCommands();
}

}  // namespace transport_test

int main(int argc, char** argv)
{
    return test_support::RunAllTestsServed(argc, argv, "transport", transport_test::g_served);
}
