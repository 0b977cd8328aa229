// The transport against the in-process simulator, through the HID layer's devsim backend: the
// same code path as whole-program runs.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "device_io/HidTransport.h"
#include "sim/Simulator.h"
#include "sim/models/Models.h"

namespace transport_test {

using sim::Bytes;
using namespace std::chrono_literals;

// The process-wide simulator, served on a socket that $CORVANE_DEVSIM names (set before the HID
// layer is first used, in main.cpp).
sim::Simulator& Simulator();

// Path of a device's collection as the HID layer lists it; empty when it is not listed.
std::wstring FindPath(sim::DeviceId device, unsigned interfaceNumber, unsigned collection);

class TransportTest : public ::testing::Test {
protected:
    void TearDown() override;

    // The mouse on its cable and/or through its receiver (one mouse: shared memory).
    void PlugMouse(bool cable, bool receiver);
    void PlugKeyboard();
    // Opens the channels as the main window binds a device: cable in sum mode, receiver in CRC
    // mode.
    void OpenCable();
    void OpenReceiver();
    // Opens both and selects one mode: the same device seen both ways.
    void OpenMode(bool crc);

    // The command reports the device received, in order.
    std::vector<Bytes> Sent(sim::DeviceId device) const;
    std::vector<Bytes> SentByActive() const { return Sent(m_crc ? m_receiver : m_cable); }
    std::shared_ptr<sim::models::PeripheralFirmware> Active() const { return m_crc ? m_receiverFw : m_cableFw; }
    void ClearLogs();

    CHidTransport m_transport;
    sim::DeviceId m_cable = 0;
    sim::DeviceId m_receiver = 0;
    std::shared_ptr<sim::DeviceMemory> m_memory;
    std::shared_ptr<sim::models::PeripheralFirmware> m_cableFw;
    std::shared_ptr<sim::models::PeripheralFirmware> m_receiverFw;
    bool m_crc = false;
};

// "Sum" / "Crc" test names for the modes.
inline std::string ModeName(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "Crc" : "Sum";
}

}  // namespace transport_test
