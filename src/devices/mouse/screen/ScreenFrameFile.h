// "ScreenFrame.json": the mouse screen editor's frames on disk.
//
// The file holds one styled JSON object per cell, about 8 MB of text a frame and 410 MB for
// 50, so it is read and written as a stream and never held as a document tree: the reader keeps
// only the frames' cells, the writer formats straight into the file. The writer's bytes are
// those WriteJsonFile gives for the same document (three-space indent, CR LF, members in key
// order, one extra line end).
//
// Layout: {"Frame": [{"BkGroundColor": {"Blue","Green","Red"}, "PenColor": {...},
// "Pixel": [{"Blue","Flag","Green","Red"} x 55,040]}, ...]}, cell (x, y) at y * 320 + x.
// The reader takes any JSON of that shape: compact or styled, members in any order, unknown
// members skipped, missing members and short "Pixel" arrays read as 0, a null entry as a black
// unlit frame. Colours keep their low 8 bits, "Flag" its low 32.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "panels/ScreenView.h"

namespace screenfile {

inline constexpr int kMaxFrames = 50;
// Files above this are refused as unparsable before anything is read.
inline constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{512} << 20;

struct FrameData {
    // Red, green, blue.
    std::uint8_t pen[3] = {0, 0, 0};
    std::uint8_t back[3] = {0, 0, 0};
    std::vector<ScreenPixel> cells = std::vector<ScreenPixel>(CScreenViewControlUI::kCells, ScreenPixel{});

    // A new frame of the editor: every cell unlit and zero, white pen, black background.
    static FrameData Empty();
};

enum class ReadStatus {
    kOk,
    kMissing,     // no such file
    kUnparsable,  // not JSON of that shape, unreadable, or above kMaxFileBytes
};

struct ReadResult {
    ReadStatus status = ReadStatus::kOk;
    // Entries of "Frame" in the file; frames holds the first kMaxFrames of them.
    std::size_t entries = 0;
    // Why it was refused, for the trace.
    std::string error;
};

// frames is replaced by the entries read (none when "Frame" is missing or not an array); on
// failure it is left empty.
ReadResult ReadScreenFrames(std::istream& in, std::vector<FrameData>& frames);
ReadResult ReadScreenFrameFile(const std::filesystem::path& path, std::vector<FrameData>& frames);

// The whole document for these frames. False when the stream failed.
bool WriteScreenFrames(std::ostream& out, const std::vector<FrameData>& frames);
// Streams the document into a temporary file beside the target, flushes it and renames it
// over the target, so the target holds the old or the whole new file. 0 or an errno value.
int WriteScreenFrameFile(const std::filesystem::path& path, const std::vector<FrameData>& frames);

}  // namespace screenfile
