// The keyboard's command side against the in-process simulator, through the HID layer's devsim
// backend, on its cable or through its receiver (one keyboard: shared memory).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "device_io/HidTransport.h"
#include "device_io/KeyboardProfiledata.h"
#include "devices/keyboard/KeyboardCommands.h"
#include "sim/Simulator.h"
#include "sim/models/Models.h"

namespace keyboard_test {

using sim::Bytes;

sim::Simulator& Simulator();

// "04 28 38 05 ..." for a report's first n bytes.
std::string Hex(const Bytes& bytes, std::size_t n = 8);
Bytes FromHex(const std::string& text);

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Plugs both presentations and opens the one asked for on a transport (the test's own by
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
    std::shared_ptr<sim::models::KeyboardFirmware> Active() const { return m_receiverSide ? m_receiverFw : m_cableFw; }
    void ClearLogs();
    // A profile document in the test's folder, loaded from the shipped template.
    void LoadProfile();
    void WriteFile(const std::string& name, const std::string& text) const;
    CDuiString Folder() const;

    CHidTransport m_transport;
    keyboard::CKeyboardCommands m_commands{m_transport};
    CKeyboardProfiledata m_profile;
    std::shared_ptr<sim::DeviceMemory> m_memory = sim::models::keyboardMemory();
    sim::DeviceId m_cable = 0;
    sim::DeviceId m_receiver = 0;
    std::shared_ptr<sim::models::KeyboardFirmware> m_cableFw;
    std::shared_ptr<sim::models::KeyboardFirmware> m_receiverFw;
    bool m_receiverSide = false;
    // How the cable keyboard lays out its notifications; set before Plug().
    sim::NotifyLayout m_cableLayout = sim::NotifyLayout::Plain;
    std::filesystem::path m_dir;
};

}  // namespace keyboard_test
