// Command replies as the transport checks them: a mouse on its cable (sum mode) or through its
// receiver (CRC mode) whose firmware answers every command report with replies taken from the
// input, reached through the HID layer and the in-process simulator as the programs reach a
// device. Every command that reads reply data runs in the input's mode.
//
// Input: u8 (bit 0: the receiver, CRC mode; else the cable, sum mode), then one record per
// command report the device gets:
//   u8 control   bits 0-1: replies to send (0 counts as 1); bit 6: echo the request's command
//                byte; bit 7: put the right check value in (sum or CRC, as the channel uses)
//   then per reply: u8 length (at most 65) and that many bytes, report id first.
// Each request's replies end with a good empty one (the command echoed, the right check value),
// so every read the transport makes finds a report and no run waits for its time-out; replies
// the transport did not take stay queued for the next command, as with a real device.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "device_io/HidTransport.h"
#include "fuzz_served_sim.h"
#include "fuzz_support.h"
#include "platform/hid/devsim_wire.h"
#include "sim/Server.h"
#include "sim/Simulator.h"
#include "sim/models/Models.h"

namespace {

// The replies of one run, shared by both devices' firmware.
struct Script {
    std::mutex mutex;
    fuzz::Input* input = nullptr;
};
Script g_script;

class ScriptedFirmware : public sim::Firmware {
public:
    explicit ScriptedFirmware(bool crc) : m_crc(crc) {}

    bool output(sim::DeviceContext& context, std::uint8_t interfaceNumber,
                const sim::Bytes& report) override {
        if (report.size() < 4 || report[0] != kCommandReportId) return true;
        std::lock_guard lock(g_script.mutex);
        fuzz::Input* in = g_script.input;
        if (in && !in->empty()) {
            const std::uint8_t control = in->u8();
            const int count = (control & 3) ? (control & 3) : 1;
            for (int i = 0; i < count; ++i) {
                const std::string_view bytes = in->bytes(std::min<std::size_t>(in->u8(), 65));
                sim::Bytes reply(bytes.begin(), bytes.end());
                if (reply.empty()) reply.push_back(kCommandReportId);
                if (reply.size() >= kCommandReportLength) {
                    if (control & 0x40) reply[3] = report[3];
                    if (control & 0x80) put_check(reply);
                }
                context.sendInput(interfaceNumber, reply);
            }
        }
        sim::Bytes good(kCommandReportLength, 0);
        good[0] = kCommandReportId;
        good[3] = report[3];
        put_check(good);
        context.sendInput(interfaceNumber, good);
        return true;
    }

private:
    void put_check(sim::Bytes& r) const {
        const USHORT check = m_crc ? Crc16Modbus(r.data() + 3, 29) : Sum(r);
        r[1] = static_cast<std::uint8_t>(check);
        r[2] = static_cast<std::uint8_t>(check >> 8);
    }
    static USHORT Sum(const sim::Bytes& r) {
        unsigned sum = 0;
        for (std::size_t i = 3; i < kCommandReportLength; ++i) sum += r[i];
        return static_cast<USHORT>(sum);
    }
    bool m_crc;
};

struct World {
    sim::Simulator simulator;
    sim::Server server{simulator};
    std::wstring cable, receiver;  // paths of the command collections
};
World* g_world = nullptr;

void run_commands(CHidTransport& t) {
    BYTE out[512 + 64] = {};
    BYTE data[512] = {};
    for (std::size_t i = 0; i < sizeof data; ++i) data[i] = static_cast<BYTE>(i);
    // Short blocks keep a run quick; the chunking is the same.
    t.SetMaxLength(48);
    t.SendCommand01();
    t.SendCommand1C();
    t.ReadBlock03(out);
    t.ReadRegion05(out, 60, 0);
    t.ReadRegion35(out, 60, 0x20);
    t.ReadBuffer07(out);
    t.ReadBuffer1B(out);
    t.ReadRegion0A(out, 40, 2, 16);
    t.ReadStatus1A(out, 56, 0x0102);
    t.ReadBlockC0(out, 8, 0);
    t.CheckLinkAA();
    t.WriteBlock06(data, 30, 0);
    t.WriteBlock36(data, 30, 0);
    t.WriteBlock09(data, 0);
    t.WriteBlock15(data, 60);
    t.WriteBlock17(data, 60);
    t.WriteBlock0B(data, 30, 1, 8);
    t.StreamLightData12(data, 48);
    BYTE reply[64];
    int count = 0;
    const BYTE request[64] = {kCommandReportId, 0, 0, 0x1A, 8};
    t.Transact(request, 64, reply, 64, &count);
    fuzz::expect(count <= 64, "a reply's byte count fits the reply");
    t.TransactQuiet(request, 64, reply, 10, &count);
    fuzz::expect(count <= 64, "a quiet reply's byte count fits the reply");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::run_at_speed();
    g_world = new World;  // lives as long as the process
    auto memory = sim::models::mouseMemory();
    sim::DeviceSpec cable = sim::models::mouseOnCable(memory);
    cable.firmware = std::make_shared<ScriptedFirmware>(false);
    sim::DeviceSpec receiver = sim::models::mouseReceiver(memory);
    receiver.firmware = std::make_shared<ScriptedFirmware>(true);
    const sim::DeviceId cableId = g_world->simulator.plug(std::move(cable));
    const sim::DeviceId receiverId = g_world->simulator.plug(std::move(receiver));
    fuzz::serve_simulator(g_world->server);
    g_world->cable = fuzz::find_path(cableId, 1, 4);
    g_world->receiver = fuzz::find_path(receiverId, 0, 5);
    if (g_world->cable.empty() || g_world->receiver.empty()) {
        std::fprintf(stderr, "the simulated mouse is not listed\n");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const bool crc = in.u8() & 1;
    {
        std::lock_guard lock(g_script.mutex);
        g_script.input = &in;
    }
    {
        // Fresh channels: no reply of an earlier input is left waiting to be read.
        CHidTransport t;
        CHidDevice& channel = crc ? t.m_channelB : t.m_channelA;
        if (!channel.Open((crc ? g_world->receiver : g_world->cable).c_str(), TRUE, TRUE, TRUE, FALSE))
            std::abort();
        t.m_bOpen = TRUE;
        t.SetProtocolMode(crc ? 2 : 1);
        run_commands(t);
    }
    fuzz::forget_traffic(g_world->simulator);
    std::lock_guard lock(g_script.mutex);
    g_script.input = nullptr;
    return 0;
}
