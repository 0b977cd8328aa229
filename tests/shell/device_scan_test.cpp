// The scan's passes on a fake bus: what is opened, claimed, released and told to the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "shell/DeviceScan.h"

namespace {

using shell::DeviceScanner;
using shell::DeviceTable;

// One interface the fake bus lists: its path, and the identity ReadIdentity reports for it.
struct FakeInterface {
    std::wstring path;
    WORD vid, pid, usagePage, usage;
};

// Builds a path of the form \\?\hid#<ids>#devsim.<instance>#{class}. The instance keeps two
// interfaces with equal ids apart.
std::wstring Path(const wchar_t* ids, int instance)
{
    return std::wstring(L"\\\\?\\hid#") + ids + L"#devsim." + std::to_wstring(instance) +
           L"#{4d1e55b2-f16f-11cf-88cb-001111000030}";
}

// The simulator's shapes: the mouse on the cable lists its notification collection first.
const std::vector<FakeInterface> kMouseCable = {
    {Path(L"vid_36a7&pid_a888&mi_01&col03", 1), 0x36A7, 0xA888, 0x000C, 0x01},
    {Path(L"vid_36a7&pid_a888&mi_01&col04", 1), 0x36A7, 0xA888, 0xFF1C, 0x92},
};
const std::vector<FakeInterface> kReceiver = {
    {Path(L"vid_36a7&pid_a887&mi_00&col04", 2), 0x36A7, 0xA887, 0x000C, 0x01},
    {Path(L"vid_36a7&pid_a887&mi_00&col05", 2), 0x36A7, 0xA887, 0xFF1C, 0x92},
};

// Stands in for the real bus. It lists interfaces in plug order, answers opens and presence checks
// from present, and logs every open into the shared log.
class FakeBus : public shell::IScanBus {
public:
    bool BeginEnumeration() override
    {
        listed = 0;
        // Fails exactly once per failNext. With failNext true, !failNext is false, so the
        // assignment runs, clears the flag and yields false; the next call returns true.
        return !failNext || (failNext = false);
    }
    const wchar_t* NextPath() override
    {
        // Hands out paths in present order, then nullptr, which ends the listing.
        return listed < present.size() ? present[listed++].path.c_str() : nullptr;
    }
    void FreePaths() override {}
    // The open is logged before any refusal, so the expected logs show every interface the scanner
    // tried, including the ones that failed.
    bool ReadIdentity(const wchar_t* path, DeviceRecord& record) override
    {
        log.push_back("open " + Short(path));
        if (refuseOpen) return false;
        for (const FakeInterface& i : present) {
            if (i.path != path) continue;
            record.VendorId = i.vid;
            record.ProductId = i.pid;
            record.UsagePage = i.usagePage;
            record.Usage = i.usage;
            return true;
        }
        return false;
    }
    // Unplugging only removes entries from present, so this is how the scanner can notice that a
    // claimed path is gone.
    bool IsPresent(const wchar_t* path) override
    {
        for (const FakeInterface& i : present) {
            if (i.path == path) return true;
        }
        return false;
    }
    void Plug(const std::vector<FakeInterface>& interfaces)
    {
        present.insert(present.end(), interfaces.begin(), interfaces.end());
    }
    void UnplugAll() { present.clear(); }

    // The collection part of a path, enough to tell the interfaces apart in the log.
    static std::string Short(const std::wstring& path)
    {
        // The text between "hid#" and the next '#', e.g. "vid_36a7&pid_a888&mi_01&col03". Each
        // wide character is narrowed by copy, which holds for these ASCII paths.
        const std::size_t start = path.find(L"hid#") + 4;
        const std::wstring ids = path.substr(start, path.find(L'#', start) - start);
        return std::string(ids.begin(), ids.end());
    }

    std::vector<FakeInterface> present;
    std::size_t listed = 0;
    bool failNext = false;
    // While set, every ReadIdentity fails after it is logged.
    bool refuseOpen = false;
    std::vector<std::string> log;
};

// Bus, table, log and scanner are declared in that order, so the log reference is bound before the
// scanner's sink can fire. The sink writes message and entry index, or "shown", into the same log
// the bus writes opens to.
struct Harness {
    FakeBus bus;
    DeviceTable table;
    std::vector<std::string>& log = bus.log;
    DeviceScanner scanner{table, bus, shell::ScanSink{[this](UINT message, WPARAM index) {
                                                          log.push_back(std::to_string(message) + " " +
                                                                        std::to_string(index));
                                                      },
                                                      [this] { log.push_back("shown"); }}};
    // The log is cleared first, so each pass returns only its own opens and messages. seconds is
    // the second of the minute the pass runs at.
    std::vector<std::string> Pass(int seconds = 30)
    {
        log.clear();
        scanner.Pass(seconds);
        return log;
    }
};

using Log = std::vector<std::string>;

// Carries no ids but names mi_01 col04, which fits the keyboard rows whose ids are zero, so it is
// opened. The ids it then reports match no row, so it is never claimed and is opened again on
// every pass.
const std::wstring kNoIdsKeyboardCommand = Path(L"hidclass&mi_01&col04", 5);

struct Step {
    std::function<void(FakeBus&)> change;
    int seconds;
    Log expected;
};
struct ScanCase {
    const char* name;
    std::vector<Step> steps;
};

void Nothing(FakeBus&) {}

// Each case runs its steps in order on one harness. A claim logs 3090 with the entry index, a
// release logs 3091, and "shown" appears only on the first pass. The cable's collection 3 goes to
// entry 5 and collection 4 to entry 4, and a second pass with nothing new logs nothing.
const ScanCase kCases[] = {
    {"mouse on the cable: notification first, as listed, once",
     {{[](FakeBus& b) { b.Plug(kMouseCable); }, 30,
       {"open vid_36a7&pid_a888&mi_01&col03", "3090 5", "open vid_36a7&pid_a888&mi_01&col04", "3090 4", "shown"}},
      {Nothing, 31, {}}}},
    {"receiver beside the cable",
     {{[](FakeBus& b) { b.Plug(kMouseCable); }, 30,
       {"open vid_36a7&pid_a888&mi_01&col03", "3090 5", "open vid_36a7&pid_a888&mi_01&col04", "3090 4", "shown"}},
      {[](FakeBus& b) { b.Plug(kReceiver); }, 31,
       {"open vid_36a7&pid_a887&mi_00&col04", "3090 7", "open vid_36a7&pid_a887&mi_00&col05", "3090 6"}}}},
    {"unplug releases in index order, replug claims again",
     {{[](FakeBus& b) {
           // The receiver is plugged first and claimed first, yet the unplug step releases entries
           // in index order 4, 5, 6, 7.
           b.Plug(kReceiver);
           b.Plug(kMouseCable);
       },
       30,
       {"open vid_36a7&pid_a887&mi_00&col04", "3090 7", "open vid_36a7&pid_a887&mi_00&col05", "3090 6",
        "open vid_36a7&pid_a888&mi_01&col03", "3090 5", "open vid_36a7&pid_a888&mi_01&col04", "3090 4", "shown"}},
      {[](FakeBus& b) { b.UnplugAll(); }, 31, {"3091 4", "3091 5", "3091 6", "3091 7"}},
      {[](FakeBus& b) { b.Plug(kMouseCable); }, 32,
       {"open vid_36a7&pid_a888&mi_01&col03", "3090 5", "open vid_36a7&pid_a888&mi_01&col04", "3090 4"}}}},
    {"a path without ids naming a keyboard interface is opened, not claimed; unknown ids never",
     {{[](FakeBus& b) {
           // This path names ids absent from every row, so it is never opened, unlike the path
           // without ids that follows.
           b.present.push_back({Path(L"vid_1234&pid_5678&mi_01&col04", 3), 0x1234, 0x5678, 0xFF1C, 0x92});
           b.present.push_back({kNoIdsKeyboardCommand, 0x1234, 0x5678, 0xFF1C, 0x92});
       },
       30, {"open hidclass&mi_01&col04", "shown"}},
      {Nothing, 31, {"open hidclass&mi_01&col04"}}}},
    {"two identical interfaces: one claim",
     {{[](FakeBus& b) {
           b.Plug(kMouseCable);
           // A second command interface with the same ids is not even opened, because entry 4 is
           // already taken.
           b.present.push_back({Path(L"vid_36a7&pid_a888&mi_01&col04", 9), 0x36A7, 0xA888, 0xFF1C, 0x92});
       },
       30,
       {"open vid_36a7&pid_a888&mi_01&col03", "3090 5", "open vid_36a7&pid_a888&mi_01&col04", "3090 4", "shown"}},
      {Nothing, 31, {}}}},
    {"second 0 of a minute: one clock tick per pass",
     {{Nothing, 0, {"3095 0", "shown"}}, {Nothing, 0, {"3095 0"}}, {Nothing, 1, {}}}},
    {"a failed listing skips the pass but the window still shows; the next pass claims",
     {{[](FakeBus& b) {
           b.Plug(kMouseCable);
           // The first pass lists nothing yet still shows the window. The second pass claims, and
           // does not show it again.
           b.failNext = true;
       },
       30, {"shown"}},
      {Nothing, 31,
       {"open vid_36a7&pid_a888&mi_01&col03", "3090 5", "open vid_36a7&pid_a888&mi_01&col04", "3090 4"}}}},
};

TEST(DeviceScan, Passes)
{
    for (const ScanCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // A fresh harness per case, so claims made by one case never leak into the next.
        Harness h;
        int n = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE("pass " + std::to_string(++n));
            step.change(h.bus);
            EXPECT_EQ(h.Pass(step.seconds), step.expected);
        }
    }
}

// Whether a pass leaves something only another look can settle (the thread then keeps looking
// every 100 ms instead of resting until a plug or unplug notice).
TEST(DeviceScan, APassTellsWhetherItNeedsAnotherLook)
{
    struct Case {
        const char* name;
        std::function<void(FakeBus&)> change;
        bool expected;
    };
    // Each case is unsettled after the first pass in its own way. Once the cause is removed, a
    // second pass must settle it.
    const Case cases[] = {
        {"nothing there", Nothing, false},
        {"everything present claimed", [](FakeBus& b) { b.Plug(kMouseCable); }, false},
        {"the bus could not be listed", [](FakeBus& b) { b.failNext = true; }, true},
        {"a wanted interface did not open",
         [](FakeBus& b) {
             b.Plug(kMouseCable);
             b.refuseOpen = true;
         },
         true},
        {"an opened interface matched no free entry",
         [](FakeBus& b) { b.present.push_back({kNoIdsKeyboardCommand, 0x1234, 0x5678, 0xFF1C, 0x92}); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        c.change(h.bus);
        // The default second 30 keeps the second-0 clock message out of these passes.
        h.Pass();
        EXPECT_EQ(h.scanner.NeedsAnotherLook(), c.expected);
        // The next pass looks afresh.
        h.bus.refuseOpen = false;
        h.bus.present.erase(std::remove_if(h.bus.present.begin(), h.bus.present.end(),
                                           [](const FakeInterface& i) { return i.path == kNoIdsKeyboardCommand; }),
                            h.bus.present.end());
        h.Pass();
        EXPECT_FALSE(h.scanner.NeedsAnotherLook());
    }
}

// Outside the looking cases the rest is the time to the next minute. At 30.250 that is 60000 −
// 30250 = 29750 ms, and at 59.999 it is 1 ms. Second 0, and second 60, keep 100 ms so each pass
// there can send its clock message.
TEST(DeviceScan, RestsUntilTheNextMinuteOnlyWhileTheBusSendsNotices)
{
    struct Case {
        bool watched;
        bool needsLook;
        int second;
        int millisecond;
        DWORD expected;
    };
    const Case cases[] = {
        {false, false, 30, 0, 100},     // no notices: a pass every 100 ms
        {true, true, 30, 0, 100},       // something to look at again
        {true, false, 0, 0, 100},       // second 0: a clock message each pass
        {true, false, 0, 950, 100},
        {true, false, 1, 0, 59000},     // then rest until the next minute
        {true, false, 30, 250, 29750},
        {true, false, 59, 999, 1},
        {true, false, 60, 0, 100},      // a leap second looks like second 0's neighbour
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.watched << c.needsLook << " " << c.second << "." << c.millisecond);
        EXPECT_EQ(shell::ScanRestMs(c.watched, c.needsLook, c.second, c.millisecond), c.expected);
    }
}

TEST(DeviceScan, ClaimedEntriesCarryTheRowKindAndThePath)
{
    Harness h;
    h.bus.Plug(kReceiver);
    h.Pass();
    // The receiver's command interface lands in entry 6 with that row's kind and sub kind and the
    // path it was found under.
    const std::optional<DeviceRecord> entry = h.table.Entry(6);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Present, 1);
    EXPECT_EQ(entry->DeviceKind, 6);
    EXPECT_EQ(entry->SubKind, 0);
    EXPECT_EQ(std::wstring(entry->DevicePath.GetData()), kReceiver[1].path);
}

}  // namespace
