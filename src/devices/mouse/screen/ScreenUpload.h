// Sending the screen editor's frames to the mouse: the device image format and the transfer
// with command 0x31 on the mouse page's light thread.
//
// A frame goes as one slot of 0x20000 bytes: 320 x 172 pixels in RGB565, high byte first, row
// by row, then zeros. The transfer sends the slots back to back in chunks of 56 bytes at their
// 24-bit offset; after the chunk at offset 0 the mouse needs 700 ms per frame to make room,
// waited on the thread's stop event so that stopping the page ends it at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "panels/ScreenView.h"
#include "platform/win32/win32.h"

class CHidTransport;

namespace screenupload {

inline constexpr std::size_t kSlotBytes = 0x20000;
inline constexpr std::size_t kImageBytes = 320 * 172 * 2;
inline constexpr int kMaxSlots = 50;
inline constexpr int kChunkBytes = 56;
inline constexpr DWORD kPausePerFrameMs = 700;

// (red / 8) << 11 | (green / 4) << 5 | blue / 8.
inline std::uint16_t Rgb565(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return static_cast<std::uint16_t>((red >> 3) << 11 | (green >> 2) << 5 | (blue >> 3));
}

// One frame's cells into a slot of kSlotBytes (the tail zeroed). The lit flag is not used:
// unlit cells carry their background colour.
void ConvertFrame(const ScreenPixel* cells, std::uint8_t* slot);

// The program's one buffer of 50 slots, reserved at start and kept for the whole run. Its pages
// are only touched by an upload that fills them.
std::uint8_t* ScreenUploadBuffer();

enum class SendResult {
    kSent,     // every chunk went out
    kFailed,   // a chunk failed or the connection closed; nothing after it was sent
    kStopped,  // the stop event was set
};

// Sends `frames` slots of data. progress(percent) follows each chunk with the percentage of
// the stream before it (the last one of a frame is 99). Calling thread: the light thread.
// pausePerFrameMs: the mouse's pause after the first chunk, per frame (benchmarks set 0).
SendResult SendSlots(CHidTransport& transport, const std::uint8_t* data, int frames, HANDLE stopEvent,
                     const std::function<void(int)>& progress, DWORD pausePerFrameMs = kPausePerFrameMs);

}  // namespace screenupload
