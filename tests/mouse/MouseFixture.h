// The mouse's command side against the in-process simulator, through the HID layer's devsim
// backend, on its cable or through its receiver (one mouse: shared memory).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "device_io/HidTransport.h"
#include "devices/mouse/MouseCommands.h"
#include "sim/Simulator.h"
#include "sim/models/Models.h"

namespace mouse_test {

using sim::Bytes;

sim::Simulator& Simulator();

// "04 28 38 05 ..." for a report's first n bytes.
std::string Hex(const Bytes& bytes, std::size_t n = 8);
std::string Hex(const std::uint8_t* bytes, std::size_t n);

class MouseTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Plugs both presentations and opens the one asked for (on a transport, the test's own by
    // default).
    void Open(bool receiver);
    void Plug();
    void OpenOn(CHidTransport& transport, bool receiver);
    // The notification collection of a presentation.
    std::wstring NotificationPath(bool receiver) const;
    // The command reports the active presentation received, in order.
    std::vector<Bytes> Sent() const;
    // Command bytes of Sent(), one per report.
    std::vector<int> Commands() const;
    // The data bytes of every request with this command, in order.
    Bytes DataOf(int command) const;
    std::shared_ptr<sim::models::MouseFirmware> Active() const { return m_receiverSide ? m_receiverFw : m_cableFw; }
    void ClearLogs();
    void WriteFile(const std::string& name, const std::string& text) const;
    CDuiString Folder() const;
    Bytes Memory(const char* region, std::uint32_t offset, std::size_t length) const
    {
        return m_memory->read(region, offset, length).value_or(Bytes{});
    }

    CHidTransport m_transport;
    mouse::CMouseCommands m_commands{m_transport};
    // Light-mode index i has device code i, as the model's light file gives them.
    std::vector<std::uint32_t> m_codes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    std::shared_ptr<sim::DeviceMemory> m_memory = sim::models::mouseMemory();
    sim::DeviceId m_cable = 0;
    sim::DeviceId m_receiver = 0;
    std::shared_ptr<sim::models::MouseFirmware> m_cableFw;
    std::shared_ptr<sim::models::MouseFirmware> m_receiverFw;
    bool m_receiverSide = false;
    std::filesystem::path m_dir;
};

}  // namespace mouse_test
