// "ScreenFrame.json" through the streamed frame reader: any bytes give frames or a refusal with
// a reason, never a crash, never more than 50 whole frames, and the first 50 entries kept.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "devices/mouse/screen/ScreenFrameFile.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    std::vector<screenfile::FrameData> frames;
    const screenfile::ReadResult r = screenfile::ReadScreenFrames(in, frames);
    if (r.status != screenfile::ReadStatus::kOk) {
        if (!frames.empty() || r.error.empty()) std::abort();
        return 0;
    }
    if (frames.size() > static_cast<std::size_t>(screenfile::kMaxFrames) || frames.size() > r.entries) std::abort();
    for (const screenfile::FrameData& f : frames) {
        if (f.cells.size() != static_cast<std::size_t>(CScreenViewControlUI::kCells)) std::abort();
    }
    if (frames.size() < r.entries && frames.size() != static_cast<std::size_t>(screenfile::kMaxFrames)) std::abort();
    return 0;
}
