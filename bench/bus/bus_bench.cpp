// Costs of the bus between processes: registered names, a WM_COPYDATA round trip the size of
// an audio level block, posted broadcasts, and a window search. The other processes are
// bus_peer helpers on a private bus folder.
#include "peer.h"
#include "platform/win32/bus.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct Bus {
    Bus()
    {
        ::setenv("CORVANE_BUS_DIR", dir.path().c_str(), 1);
        for (int i = 0; i < 4; ++i) {
            peers.push_back(std::make_unique<bustest::Peer>(dir.path()));
            char hwnd[16];
            // Each peer publishes a handle built from its index: i = 0 gives "a0001", i = 3 gives
            // "d0001".
            std::snprintf(hwnd, sizeof hwnd, "%x0001", 0xa + i);
            peers.back()->ask(std::string("publish ") + hwnd + " Peer" + std::to_string(i) +
                              " title" + std::to_string(i));
            // Each peer admits 0xc000, the message that BM_BroadcastPost sends to all of them.
            peers.back()->ask("admit c000");
            peers.back()->ask("admit 4a");
            peers.back()->ask("quiet");
        }
        bus::Endpoint::the().open();
    }
    // Declared before peers, so the folder is created first and is destroyed only after every peer
    // is gone.
    bustest::BusDir dir;
    std::vector<std::unique_ptr<bustest::Peer>> peers;
};

Bus& the_bus()
{
    // Built on first use and never deleted, so the peers and their folder stay up for every later
    // benchmark in the run.
    static Bus* bus = new Bus;
    return *bus;
}

void BM_RegisterNameKnown(benchmark::State& state)
{
    bustest::BusDir dir;
    // Registered once before timing; the timed calls repeat the name in another letter case.
    bus::register_name_in(dir.path(), L"Dodaruvuri");
    for (auto _ : state) {
        benchmark::DoNotOptimize(bus::register_name_in(dir.path(), L"DODARUVURI"));
    }
}
BENCHMARK(BM_RegisterNameKnown);

// A new name: lock, read, rewrite and rename the table, which holds `range` names before.
void BM_RegisterNameNew(benchmark::State& state)
{
    bustest::BusDir dir;
    for (int i = 0; i < state.range(0); ++i) {
        bus::register_name_in(dir.path(), L"filler" + std::to_wstring(i));
    }
    // A fresh name each iteration makes the table grow by one per call: with 300 iterations it
    // ends at 332 or 1300 names.
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bus::register_name_in(dir.path(), L"new" + std::to_wstring(n++)));
    }
}
BENCHMARK(BM_RegisterNameNew)->Arg(32)->Arg(1000)->Iterations(300);

void BM_CopyDataRoundTrip(benchmark::State& state)
{
    // Called outside the timed loop so the one-time setup of the peers is not measured.
    the_bus();
    std::vector<BYTE> block(static_cast<std::size_t>(state.range(0)), 0x5A);
    bus::CopyDataView view{1, static_cast<DWORD>(block.size()), block.data()};
    for (auto _ : state) {
        LRESULT result = 0;
        // 0xa0001 is the handle peer 0 published, with up to five seconds allowed for each reply.
        auto status = bus::Endpoint::the().send(0xa0001, bus::kCopyDataMessage, 0, 0, &view,
                                                std::chrono::seconds(5), &result);
        if (status != bus::SendStatus::ok) state.SkipWithError("send failed");
    }
    // For example, 1000 iterations of the 2000-byte block count as 2,000,000 bytes.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CopyDataRoundTrip)->Arg(40)->Arg(2000)->Arg(64 * 1024);

void BM_BroadcastPost(benchmark::State& state)
{
    the_bus();
    for (auto _ : state) {
        benchmark::DoNotOptimize(bus::Endpoint::the().broadcast(0xC000, 4, 10));
    }
}
BENCHMARK(BM_BroadcastPost);

void BM_FindWindow(benchmark::State& state)
{
    the_bus();
    for (auto _ : state) {
        // These are the name and title published by the last of the four peers.
        benchmark::DoNotOptimize(bus::Endpoint::the().find_window(L"Peer3", L"title3"));
    }
}
BENCHMARK(BM_FindWindow);

}  // namespace

BENCHMARK_MAIN();
