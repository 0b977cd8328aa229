// Pictures and videos for the mouse screen editor, through OpenCV.
//
// OpenCV and the codec libraries it pulls in are large: they live in a module of their own
// ("corvane_media.so" beside the program), loaded at the first use, so a session that never
// opens a picture or a video does not carry them. Without the module every call fails softly
// (no picture read, no video back end).
//
// Pictures (PNG, JPEG, BMP) are read and written by the image codecs; videos (AVI, GIF) are read
// and AVI written through the FFmpeg back end, asked for by name so that no other back end
// (GStreamer) is tried. Images other than 320 x 172 are scaled to it by nearest neighbour, the
// aspect ratio not kept. Paths are UTF-8 on the way to OpenCV.
#pragma once

#include <string>
#include <vector>

#include "panels/ScreenView.h"

namespace screenmedia {

using Cells = std::vector<ScreenPixel>;  // 320 x 172, row-major

inline constexpr int kMaxVideoFrames = 50;

// True when the FFmpeg video back end is there (videos need it).
bool HasVideoBackend();

// Reads a picture into cells, every cell lit with the pixel's colour. -1 when unreadable.
int ReadPicture(const std::wstring& path, Cells& cells);
// Writes the cells' colours (lit or not) as a picture of the format the extension names.
// 0, or -1 when it could not be written.
int WritePicture(const std::wstring& path, const ScreenPixel* cells);

// Reads at most maxFrames frames of a video, each as cells like a picture; reading stops there.
// The number of frames read: 0 when the file does not open or holds none.
int ReadVideo(const std::wstring& path, std::vector<Cells>& frames, int maxFrames = kMaxVideoFrames);
// Writes an AVI (XVID) of the frames at 1000 / intervalMs frames per second. 0, or -1 when the
// writer does not open.
int WriteVideo(const std::wstring& path, const std::vector<const ScreenPixel*>& frames, int intervalMs);

// What the module hands out (the module's entry point "corvane_screen_codecs" returns it).
struct Codecs {
    bool (*hasVideoBackend)();
    int (*readPicture)(const std::wstring& path, Cells& cells);
    int (*writePicture)(const std::wstring& path, const ScreenPixel* cells);
    int (*readVideo)(const std::wstring& path, std::vector<Cells>& frames, int maxFrames);
    int (*writeVideo)(const std::wstring& path, const std::vector<const ScreenPixel*>& frames, int intervalMs);
};
inline constexpr const char* kCodecsEntry = "corvane_screen_codecs";
inline constexpr const char* kCodecsModule = "corvane_media.so";

}  // namespace screenmedia
