// Host time of one command exchange against the in-process simulator, through the HID layer's
// devsim backend: framing, write, the simulator's answer, read and checks.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "device_io/HidTransport.h"
#include "platform/hid/devsim_wire.h"
#include "sim/Server.h"
#include "sim/Simulator.h"
#include "sim/models/Models.h"

namespace {

// The simulator is declared before the server that takes it by reference, so it outlives the
// server. The ids are set in main by plug.
struct Rig {
    sim::Simulator simulator;
    sim::Server server{simulator};
    sim::DeviceId cable = 0;
    sim::DeviceId receiver = 0;
};

Rig* g_rig = nullptr;

// Returns the first enumerated path containing &colCC#devsim.D.I#, or an empty string if
// enumeration fails or no path matches.
std::wstring FindPath(sim::DeviceId device, unsigned interfaceNumber, unsigned collection)
{
    CHidDevice scan;
    if (!scan.BeginEnumeration())
        return {};
    wchar_t want[64];
    std::swprintf(want, 64, L"&col%02x#devsim.%u.%u#", collection, device, interfaceNumber);
    while (LPCWSTR path = scan.NextPath())
        if (std::wstring(path).find(want) != std::wstring::npos)
            return path;
    return {};
}

bool OpenTransport(CHidTransport& transport, bool crc)
{
    // crc picks the receiver (interface 0, collection 5) on channel B in protocol mode 2;
    // otherwise the cable (interface 1, collection 4) on channel A in mode 1. Only the chosen
    // channel is opened.
    const std::wstring path = crc ? FindPath(g_rig->receiver, 0, 5) : FindPath(g_rig->cable, 1, 4);
    CHidDevice& channel = crc ? transport.m_channelB : transport.m_channelA;
    // On an empty path or a failed Open it returns false before m_bOpen is set, and callers skip
    // the benchmark.
    if (path.empty() || !channel.Open(path.c_str(), TRUE, TRUE, TRUE, FALSE))
        return false;
    transport.m_bOpen = TRUE;
    transport.SetProtocolMode(crc ? 2 : 1);
    return true;
}

// One report out, one reply in: command 0x01.
void BM_ExchangeRoundTrip(benchmark::State& state)
{
    CHidTransport transport;
    if (!OpenTransport(transport, state.range(0) != 0)) {
        state.SkipWithError("cannot open the simulated device");
        return;
    }
    // The loop stops at the first failed exchange, so the counts cover only completed runs.
    for (auto _ : state) {
        if (transport.SendCommand01() != kCmdSuccess) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    // One item is one SendCommand01 exchange, so items per second is round trips per second.
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(state.range(0) ? "receiver, CRC" : "cable, sum");
}
BENCHMARK(BM_ExchangeRoundTrip)->Arg(0)->Arg(1)->UseRealTime();

// The 117-byte settings block: 3 reports on the cable, 5 through the receiver.
void BM_SettingsBlockWrite(benchmark::State& state)
{
    CHidTransport transport;
    if (!OpenTransport(transport, state.range(0) != 0)) {
        state.SkipWithError("cannot open the simulated device");
        return;
    }
    BYTE block[117] = {};
    for (auto _ : state) {
        if (transport.WriteBlock06(block, sizeof block, 0) != kCmdSuccess) {
            state.SkipWithError("write failed");
            break;
        }
    }
    // Counts 117 bytes per iteration, whatever the number of reports the block takes on each link.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sizeof block));
    state.SetLabel(state.range(0) ? "receiver, CRC" : "cable, sum");
}
BENCHMARK(BM_SettingsBlockWrite)->Arg(0)->Arg(1)->UseRealTime();

void BM_Crc16Modbus(benchmark::State& state)
{
    // A fixed 29-byte pattern, i x 7 kept to 8 bits, so every iteration checksums the same bytes.
    BYTE report[29];
    for (int i = 0; i < 29; ++i)
        report[i] = static_cast<BYTE>(i * 7);
    for (auto _ : state)
        benchmark::DoNotOptimize(Crc16Modbus(report, 29));
}
BENCHMARK(BM_Crc16Modbus);

}  // namespace

int main(int argc, char** argv)
{
    const std::string socket =
        (std::filesystem::temp_directory_path() / ("corvane-bench-" + std::to_string(::getpid()) + ".sock")).string();
    g_rig = new Rig;
    std::string error;
    if (!g_rig->server.start(socket, &error)) {
        std::fprintf(stderr, "cannot serve the simulator: %s\n", error.c_str());
        return 1;
    }
    ::setenv(devsim_wire::kSocketEnv, socket.c_str(), 1);
    auto memory = sim::models::mouseMemory();
    g_rig->cable = g_rig->simulator.plug(sim::models::mouseOnCable(memory));
    // The cable and receiver models share one memory object, so both paths reach the same mouse.
    g_rig->receiver = g_rig->simulator.plug(sim::models::mouseReceiver(memory));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The server stops before the rig holding it is deleted.
    g_rig->server.stop();
    delete g_rig;
    return 0;
}
