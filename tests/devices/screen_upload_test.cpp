// The screen upload against the simulated mouse behind its receiver: device image bytes, the
// chunks on the wire, the pause, refusals, a lost connection and a stop; then the same through
// the mouse page's light thread.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <cstdlib>
#include <numeric>
#include <optional>

#include "devices/mouse/JunovaMouseDevice.h"
#include "devices/mouse/screen/ScreenEditor.h"
#include "devices/mouse/screen/ScreenUpload.h"
#include "mouse/MouseFixture.h"
#include "panels/PanelControls.h"
#include "platform/dui/UIHostOffscreen.h"
#include "platform/dui/UIlib.h"
#include "platform/win32/sync.h"
#include "platform/win32/trace.h"
#include "screen_fixture.h"

using namespace mouse_test;
using screenupload::SendResult;
using Clock = std::chrono::steady_clock;

namespace {

// Fills every cell from its index and the seed, so frames with different seeds differ. Red is the
// low byte of index plus seed, green is the index shifted right by four, blue is seed times nine,
// and the lit flag alternates from cell to cell.
std::vector<ScreenPixel> Frame(int seed) {
    std::vector<ScreenPixel> cells(CScreenViewControlUI::kCells);
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i] = ScreenPixel{static_cast<std::uint8_t>(i + seed), static_cast<std::uint8_t>(i >> 4),
                               static_cast<std::uint8_t>(seed * 9), 0, static_cast<std::uint32_t>(i % 2)};
    return cells;
}

// Runs the upload against the simulated mouse that MouseTest opens. The helpers read back the
// requests the transport sent.
class ScreenUploadTest : public MouseTest {
protected:
    // Keeps only the requests whose byte 3 is 0x31, the chunk command. Byte 4 is checked as the
    // chunk's length and bytes 5 to 7 as its offset.
    std::vector<Bytes> Chunks() const {
        std::vector<Bytes> chunks;
        for (const Bytes& r : Sent())
            if (r[3] == 0x31) chunks.push_back(r);
        return chunks;
    }
    // Bytes 5 to 7 form a little-endian 24-bit offset, and shifts bind tighter than |, so no
    // parentheses are needed. For example 0xE0 0xFF 0x01 gives 0x01FFE0 = 131040.
    static std::uint32_t Offset(const Bytes& r) { return r[5] | r[6] << 8 | r[7] << 16; }
};

}  // namespace

// Each case is a colour and the two bytes expected in RGB565, high byte first. Red keeps its top
// five bits in bits 15 to 11, green six bits in 10 to 5, and blue five bits in 4 to 0. So (8, 4,
// 8) gives 0x0800 + 0x0020 + 0x0001 = 0x0821, and (7, 3, 7) loses every bit to 0x0000.
TEST(ScreenUploadImage, CellsBecomeRgb565HighByteFirst) {
    struct Case {
        std::uint8_t r, g, b;
        std::uint8_t hi, lo;
    };
    const Case cases[] = {
        {255, 255, 255, 0xFF, 0xFF}, {255, 0, 0, 0xF8, 0x00}, {0, 255, 0, 0x07, 0xE0},
        {0, 0, 255, 0x00, 0x1F},     {8, 4, 8, 0x08, 0x21},   {7, 3, 7, 0x00, 0x00},
    };
    // Prefilled with 0xEE so that any byte the conversion leaves unwritten shows up.
    std::vector<std::uint8_t> slot(screenupload::kSlotBytes, 0xEE);
    std::vector<ScreenPixel> cells(CScreenViewControlUI::kCells);
    for (const Case& c : cases) {
        // The lit flag does not count: an unlit cell carries its background colour.
        cells[0] = ScreenPixel{c.r, c.g, c.b, 0, 0};
        // The last cell of the 320 × 172 board, index 55039, lands at bytes 110078 and 110079, at
        // two bytes per cell.
        cells[320 * 171 + 319] = ScreenPixel{c.r, c.g, c.b, 0, 1};
        screenupload::ConvertFrame(cells.data(), slot.data());
        EXPECT_EQ(c.hi, slot[0]);
        EXPECT_EQ(c.lo, slot[1]);
        EXPECT_EQ(c.hi, slot[110078]);
        EXPECT_EQ(c.lo, slot[110079]);
    }
    // The board fills 320 × 172 × 2 = 110080 bytes. The rest of the slot must be zeroed over the
    // 0xEE, not left as it was.
    EXPECT_EQ(std::vector<std::uint8_t>(screenupload::kSlotBytes - 110080, 0),
              std::vector<std::uint8_t>(slot.begin() + 110080, slot.end()));
}

// Sends one converted frame through SendSlots with no stop event and a progress callback. It then
// checks the timing, the chunk layout and what the simulated mouse stored.
TEST_F(ScreenUploadTest, OneFrameGoesOutInChunksAfterAPause) {
    Open(true);
    ClearLogs();
    const auto cells = Frame(3);
    std::vector<std::uint8_t> slot(screenupload::kSlotBytes);
    screenupload::ConvertFrame(cells.data(), slot.data());
    std::vector<int> progress;
    Clock::time_point afterFirst{};
    const auto start = Clock::now();
    EXPECT_EQ(SendResult::kSent, screenupload::SendSlots(m_transport, slot.data(), 1, nullptr, [&](int p) {
                  if (progress.empty()) afterFirst = Clock::now();
                  progress.push_back(p);
              }));
    // The first progress report comes only after a pause of at least 700 ms.
    EXPECT_GE(afterFirst - start, std::chrono::milliseconds(700));

    const auto chunks = Chunks();
    // The 131072-byte slot goes out in 56-byte chunks. 2340 full chunks cover 131040 bytes, and a
    // 2341st carries the last 32.
    ASSERT_EQ(2341u, chunks.size());
    EXPECT_EQ(2341u, Sent().size());  // nothing else on the wire meanwhile
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        ASSERT_EQ(i * 56, Offset(chunks[i])) << i;
        ASSERT_EQ(i + 1 < chunks.size() ? 56 : 32, chunks[i][4]) << i;
    }
    EXPECT_EQ(131040u, Offset(chunks.back()));
    // The slot the simulator stored must equal the converted bytes exactly.
    EXPECT_EQ(Bytes(slot.begin(), slot.end()), Active()->pictureSlot(0));
    const Bytes rgb = Active()->pictureRgb(0);
    // pictureRgb holds three bytes per pixel, so byte 15 is the red of cell 5. Passing through
    // RGB565 keeps only its top five bits.
    EXPECT_EQ(cells[5].red & 0xF8, rgb[15]);
    // Progress is a whole-number share of the stream, and the last chunk gives 131040 × 100 /
    // 131072 = 99, so 100 is never reported.
    EXPECT_EQ(99, progress.back());
    EXPECT_EQ(0, progress.front());
    EXPECT_TRUE(Active()->protocolErrors().empty());
}

// Three slots are sent back to back. The pause grows with the slot count, to 3 × 700 = 2100 ms,
// and the chunks triple to 7022, carrying 3 × 131072 = 393216 bytes.
TEST_F(ScreenUploadTest, ThreeFramesPauseThreeTimesAsLong) {
    Open(true);
    ClearLogs();
    std::vector<std::uint8_t> data(3 * screenupload::kSlotBytes);
    for (int f = 0; f < 3; ++f) screenupload::ConvertFrame(Frame(f).data(), data.data() + f * screenupload::kSlotBytes);
    const auto start = Clock::now();
    EXPECT_EQ(SendResult::kSent, screenupload::SendSlots(m_transport, data.data(), 3, nullptr, {}));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(2100));
    const auto chunks = Chunks();
    ASSERT_EQ(7022u, chunks.size());
    std::size_t bytes = 0;
    for (const Bytes& c : chunks) bytes += c[4];
    EXPECT_EQ(393216u, bytes);
    // The third slot in the buffer ends up as picture slot 2.
    EXPECT_EQ(Bytes(data.begin() + 2 * screenupload::kSlotBytes, data.end()), Active()->pictureSlot(2));
}

// Each case lets 1000 chunks through and then faults every later 0x31. The times value is large
// enough to cover the rest of the slot.
TEST_F(ScreenUploadTest, EndsAtTheFirstFailingChunk) {
    Open(true);
    std::vector<std::uint8_t> slot(screenupload::kSlotBytes, 0x5A);
    struct Case {
        const char* name;
        sim::FaultKind kind;
        std::size_t chunksOnWire;
    };
    const Case cases[] = {
        {"refused from chunk 1000 on", sim::FaultKind::Refuse, 1001},
        {"connection lost at chunk 1000", sim::FaultKind::Disconnect, 1001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLogs();
        sim::Fault fault;
        fault.kind = c.kind;
        fault.command = 0x31;
        fault.skip = 1000;
        fault.times = 100000;
        Active()->injectFault(fault);
        int lastProgress = -1;
        EXPECT_EQ(SendResult::kFailed,
                  screenupload::SendSlots(m_transport, slot.data(), 1, nullptr, [&](int p) { lastProgress = p; }));
        // What the mouse took, also once it is gone.
        std::vector<sim::CommandRecord> chunks;
        for (const sim::CommandRecord& r : Active()->commands())
            if (r.command == 0x31) chunks.push_back(r);
        // The faulted chunk is recorded too, so 1001 chunks reach the mouse and the last has
        // offset 1000 × 56 = 56000.
        ASSERT_EQ(c.chunksOnWire, chunks.size());
        EXPECT_EQ(1000u * 56, chunks.back().offset);
        // The expected value is worked from chunk 999's offset: 999 × 56 = 55944, and 55944 × 100
        // / 131072 = 42.
        EXPECT_EQ(999 * 56 * 100 / 0x20000, lastProgress);
        // Faults are cleared on each pass so the next case starts from its own injection.
        Active()->clearFaults();
        // A lost connection ends the loop, so any case listed after it would not run.
        if (c.kind == sim::FaultKind::Disconnect) break;
    }
}

// Two slots would pause for 1400 ms. The stop event is set 100 ms in, while SendSlots waits on
// another thread.
TEST_F(ScreenUploadTest, StopDuringThePauseEndsAtOnce) {
    Open(true);
    ClearLogs();
    std::vector<std::uint8_t> data(2 * screenupload::kSlotBytes, 0);
    // Manual-reset and initially unset, so once set it stays signalled for whatever waits on it.
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Clock::time_point start;
    SendResult result = SendResult::kSent;
    std::thread sender([&] {
        start = Clock::now();
        result = screenupload::SendSlots(m_transport, data.data(), 2, stop, {});
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    SetEvent(stop);
    sender.join();
    // The pause alone would have lasted 1,400 ms.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_EQ(SendResult::kStopped, result);
    // Exactly one chunk is on the wire when the stop lands in the pause.
    EXPECT_EQ(1u, Chunks().size());
    CloseHandle(stop);
}

// ---- the upload as the mouse page runs it: prepared on the UI thread, sent by the light
// thread, shown and closed on the UI thread ----

namespace {

// Sets an environment variable for its lifetime. On destruction it puts back the earlier value, or
// unsets the variable if there was none. Only the name pointer is kept, so the name must outlive
// the object, which the string literals used here do.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_old) ::setenv(m_name, m_old->c_str(), 1);
        else ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// Builds the mouse page from its screen layout in an off-screen host and opens the simulated mouse
// on the page's own command transport. It leaves the editor with two frames, the first with cell 0
// lit pure red.
class ScreenUploadPageTest : public MouseTest {
protected:
    void SetUp() override {
        MouseTest::SetUp();
        // The XDG data and config homes point under m_dir for the life of the fixture, and the
        // earlier values return when the fixture goes.
        m_data = std::make_unique<ScopedEnv>("XDG_DATA_HOME", (m_dir / "data").string());
        m_config = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", (m_dir / "config").string());
        // The controls are registered before the builder reads the layout that names them.
        RegisterPanelControls();
        RegisterDevicePageControls();
        CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
        m_pm.Init(nullptr, L"screenpage");
        auto* root = new CHorizontalLayoutUI;
        m_page = new CJunovaMouseDevice;
        root->Add(m_page);
        m_pm.AttachDialog(root);
        m_host = std::make_unique<CUIHostOffscreen>(m_pm, 900, 700);
        m_page->SetModelName(L"mouse");
        m_page->SetProfileFileName(L"profile-under-test");
        m_page->SetKeyCount(mouse::kKeyCount);
        m_page->SetLedCount(mouse::kMouseLedCount);
        CDialogBuilder builder;
        // The screen layout is built into the page, which acts as its parent control.
        ASSERT_NE(nullptr, builder.Create(L"XML\\DeviceXml\\mousescreen.xml", nullptr, nullptr, &m_pm, m_page));
        Plug();
        OpenOn(m_page->GetCommandTransport(), true);
        m_page->OnDeviceOpened();
        m_editor = &m_page->ScreenEditor();
        m_editor->CreateScreenWnd(m_parent.Hwnd(), 96);
        m_editor->LoadScreenFrames();
        m_editor->ShowScreenFrame(0);
        // Cell 0 is lit pure red, which converts to 0xF8 as slot byte 0.
        m_editor->Frame(0)->GetFrame()[0] = ScreenPixel{255, 0, 0, 0, 1};
        // The second frame makes UploadAllFrames send two pictures.
        m_editor->AddScreenFrame();
        m_host->Render();
    }
    void TearDown() override {
        // The light thread is stopped before the board window and the host are torn down.
        if (m_page) m_page->StopLightThread();
        m_editor->CloseScreenWnd();
        m_host.reset();
        MouseTest::TearDown();
    }
    // Serves the UI thread's timers until done() or 20 s.
    template <typename F>
    bool Serve(F done) {
        const auto end = Clock::now() + std::chrono::seconds(20);
        while (!done() && Clock::now() < end) {
            // Each pass moves the host's clock on by 16 ms and sleeps 2 ms so the light thread
            // gets to run.
            m_host->AdvanceTime(16);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // done() is asked once more so that a condition met right at the deadline still counts.
        return done();
    }
    CControlUI* Find(const wchar_t* name) { return m_pm.FindControl(name); }

    std::unique_ptr<ScopedEnv> m_data;
    std::unique_ptr<ScopedEnv> m_config;
    screentest::ParentWindow m_parent{0, 0, 800, 600};
    CPaintManagerUI m_pm;
    std::unique_ptr<CUIHostOffscreen> m_host;
    CJunovaMouseDevice* m_page = nullptr;
    CScreenEditor* m_editor = nullptr;
};

}  // namespace

TEST_F(ScreenUploadPageTest, OneFrameIsShownOnlyOnceItAllWentOut) {
    m_editor->SelectScreenFunction(1);  // the upload page, where the progress shows
    ClearLogs();
    trace::Capture trace;
    m_editor->UploadCurrentFrame();
    // The screen mode is already 0 with one picture as soon as the upload starts, before Serve has
    // run a single timer.
    EXPECT_EQ(0, Active()->screenShown().oledMode);
    EXPECT_EQ(1, Active()->screenShown().pictureCount);
    bool tipSeen = false;
    // The tip must have been seen first, or the idle state before the upload begins would end the
    // wait at once.
    ASSERT_TRUE(Serve([&] {
        tipSeen = tipSeen || Find(L"uploading_tip_1")->IsVisible();
        return tipSeen && m_page->GetUploadState() == 0 && !Find(L"uploading_tip_1")->IsVisible();
    }));
    EXPECT_EQ(1, Active()->screenShown().oledMode);
    EXPECT_EQ(1, Active()->screenShown().pictureCount);
    // Every value shown is the share of the stream sent before a chunk: 0 to 99, never 100.
    std::vector<int> shown;
    // Only trace lines made of digits followed by a single % are counted.
    for (const std::wstring& line : trace.Lines())
        if (line.size() > 1 && line.back() == L'%' && line.find_first_not_of(L"0123456789") == line.size() - 1)
            shown.push_back(std::stoi(line));
    std::vector<int> expected(100);
    std::iota(expected.begin(), expected.end(), 0);
    // Each value from 0 to 99 appears once, in order.
    EXPECT_EQ(expected, shown);
    EXPECT_EQ(L"99%", Find(L"uploading_value")->GetText().Str());
    // The end hides the line and frees the editor again.
    EXPECT_FALSE(Find(L"uploading_tip_layout")->IsVisible());
    EXPECT_FALSE(Find(L"uploading_tip_1")->IsVisible());
    EXPECT_FALSE(Find(L"screen_notice_label")->IsVisible());
    EXPECT_TRUE(Find(L"import_layout")->IsEnabled());
    EXPECT_EQ(0xF8, Active()->pictureSlot(0)[0]);
    // Between the first and the last chunk nothing else went to the mouse: no power query, no
    // link check.
    const std::vector<int> sent = Commands();
    // first is the first 0x31 and last is one past the final 0x31. The range holds 2341 commands,
    // and all of them are 0x31.
    const auto first = std::find(sent.begin(), sent.end(), 0x31);
    const auto last = std::find(sent.rbegin(), sent.rend(), 0x31).base();
    EXPECT_EQ(2341, std::count(first, last, 0x31));
    EXPECT_EQ(last - first, 2341);
}

// Every chunk from the 1001st on is refused while both frames are uploaded.
TEST_F(ScreenUploadPageTest, ARefusedChunkEndsTheUploadAndTellsTheUser) {
    sim::Fault fault;
    fault.kind = sim::FaultKind::Refuse;
    fault.command = 0x31;
    fault.skip = 1000;
    fault.times = 100000;
    Active()->injectFault(fault);
    ClearLogs();
    m_editor->UploadAllFrames();
    // The wait ends once the page is idle again and the notice is showing.
    ASSERT_TRUE(Serve([&] { return m_page->GetUploadState() == 0 && Find(L"screen_notice_label")->IsVisible(); }));
    // The mode set before the upload is not restored after the refusal.
    EXPECT_EQ(0, Active()->screenShown().oledMode);
    EXPECT_EQ(2, Active()->screenShown().pictureCount);
    EXPECT_FALSE(Find(L"uploading_tip_1")->IsVisible());
    const std::vector<int> sent = Commands();
    EXPECT_EQ(1001, std::count(sent.begin(), sent.end(), 0x31));
    EXPECT_EQ(0x31, sent.back());  // no closing settings
    Active()->clearFaults();
}

TEST_F(ScreenUploadPageTest, StoppingThePageInThePauseEndsTheLightThreadAtOnce) {
    ClearLogs();
    m_editor->UploadAllFrames();
    // Waits until one chunk is on the wire, at which point the upload is in its pause.
    ASSERT_TRUE(Serve([&] {
        const std::vector<int> sent = Commands();
        return std::count(sent.begin(), sent.end(), 0x31) == 1;
    }));
    const auto start = Clock::now();
    m_page->StopLightThread();
    // Stopping must not wait out the pause, and 100 ms is far below it.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_FALSE(m_page->IsLightThreadRunning());
    EXPECT_EQ(0, m_page->GetUploadState());
}
