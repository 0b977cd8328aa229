/*
 * Turns canvas frames into the mouse's slot format and streams them with the block write.
 * ConvertFrame fills one slot, ScreenUploadBuffer supplies room for up to kMaxSlots contiguous
 * slots, and SendSlots sends those slots as one stream, checking the stop event and the connection
 * before each chunk.
 */
#include "devices/mouse/screen/ScreenUpload.h"

#include <cstring>
#include <memory>

#include "device_io/HidTransport.h"
#include "platform/win32/sync.h"

namespace screenupload {

void ConvertFrame(const ScreenPixel* cells, std::uint8_t* slot) {
    for (int i = 0; i < CScreenViewControlUI::kCells; ++i) {
        const std::uint16_t value = Rgb565(cells[i].red, cells[i].green, cells[i].blue);
        // High byte first: pure red (255, 0, 0) is 0xF800, stored as F8 then 00.
        slot[2 * i] = static_cast<std::uint8_t>(value >> 8);
        slot[2 * i + 1] = static_cast<std::uint8_t>(value);
    }
    // The slot's 0x20000 - 110,080 = 20,992 tail bytes are zeroed.
    std::memset(slot + kImageBytes, 0, kSlotBytes - kImageBytes);
}

std::uint8_t* ScreenUploadBuffer() {
    // Not value-initialised: the pages stay unmapped until an upload writes them.
    static const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[kSlotBytes * kMaxSlots]);
    return buffer.get();
}

SendResult SendSlots(CHidTransport& transport, const std::uint8_t* data, int frames, HANDLE stopEvent,
                     const std::function<void(int)>& progress, DWORD pausePerFrameMs) {
    // A frame count out of range fails before anything is sent.
    if (frames < 1 || frames > kMaxSlots) return SendResult::kFailed;
    const std::size_t total = kSlotBytes * static_cast<std::size_t>(frames);
    // One frame is 131,072 bytes: 2,341 chunks, the last of them 32 bytes.
    for (std::size_t offset = 0; offset < total; offset += kChunkBytes) {
        if (stopEvent != nullptr && WaitForSingleObject(stopEvent, 0) == WAIT_OBJECT_0) return SendResult::kStopped;
        if (!transport.IsOpen()) return SendResult::kFailed;
        const int length = static_cast<int>(offset + kChunkBytes < total ? kChunkBytes : total - offset);
        // The pause after the first chunk is ours, on the stop event, not the transport's sleep.
        if (transport.WriteBlock31(data + offset, length, static_cast<int>(offset), 0) != kCmdSuccess)
            return SendResult::kFailed;
        if (offset == 0 && pausePerFrameMs > 0) {
            // Scaled by the frame count: 3 frames wait 2,100 ms with the default.
            const DWORD pause = pausePerFrameMs * static_cast<DWORD>(frames);
            if (stopEvent != nullptr) {
                if (Win32WaitTickClock(stopEvent, pause) == WAIT_OBJECT_0) return SendResult::kStopped;
            } else {
                Sleep(pause);
            }
        }
        // The percentage of the stream before this chunk, so for one frame the last report is
        // 131,040 x 100 / 131,072 = 99, never 100.
        if (progress) progress(static_cast<int>(offset * 100 / total));
    }
    return SendResult::kSent;
}

}  // namespace screenupload
