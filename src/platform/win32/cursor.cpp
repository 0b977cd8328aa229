/*
 * Keeps cursors loaded from files in a handle table that lives for the whole process.
 * LoadCursorFromFileW reads the file with a size cap, accepts it only when the first image in its
 * directory is a PNG, and stores the parsed image under the next number from a counter.
 * DestroyCursor removes an entry and Win32GetCursorImage copies one out. Every access holds the
 * table's mutex, and the counter only grows, so later loads do not reuse a destroyed handle's
 * number.
 */
#include <cstdint>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/win32/window.h"

namespace {

// Cursor files are a few kilobytes; anything much larger is not one.
constexpr std::size_t kMaxCursorFileBytes = 1u << 20;
// Handles start well above zero and stay below 2^31 so a LONG carries them.
constexpr std::uintptr_t kFirstCursor = 0x00C50000u;

// Images are keyed by handle value; next is the value the following successful load receives.
struct CursorTable {
    std::mutex lock;
    std::map<std::uintptr_t, Win32CursorImage> images;
    std::uintptr_t next = kFirstCursor;
};

// A function-local static, so the table is built on first use by whichever entry point comes
// first.
CursorTable& Cursors() {
    static CursorTable table;
    return table;
}

// Little-endian readers for the ICO/CUR header and directory fields; Be32 reads the big-endian PNG
// header fields.
unsigned Le16(const unsigned char* p) { return p[0] | (p[1] << 8); }
std::uint32_t Le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint32_t Be32(const unsigned char* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// The first image of an ICO/CUR file when it is a PNG, with its size from the PNG header.
bool ParseCursorFile(const std::vector<unsigned char>& file, Win32CursorImage& out) {
    static const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The file needs the 6-byte header plus one 16-byte directory entry. The first word must be
    // zero, the type 1 or 2, and the image count nonzero. Only the first entry is read.
    if (file.size() < 6 + 16 || Le16(&file[0]) != 0) return false;
    const unsigned type = Le16(&file[2]);
    if ((type != 1 && type != 2) || Le16(&file[4]) == 0) return false;
    const unsigned char* entry = &file[6];
    const std::uint32_t size = Le32(entry + 8);
    const std::uint32_t offset = Le32(entry + 12);
    // The offset is checked first and the size against what remains, so the sum cannot overflow.
    // 33 bytes is the signature plus a whole IHDR chunk (8 + 4 + 4 + 13 + 4), which keeps the
    // reads up to byte 24 inside the image.
    if (offset > file.size() || size > file.size() - offset || size < 33) return false;
    const unsigned char* png = &file[offset];
    if (!std::equal(kPngSignature, kPngSignature + 8, png) || Be32(png + 12) != 0x49484452u /* IHDR */) return false;
    const std::uint32_t width = Be32(png + 16);
    const std::uint32_t height = Be32(png + 20);
    if (width == 0 || height == 0 || width > 256 || height > 256) return false;
    out.png.assign(png, png + size);
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    // Type 2 takes the hot spot from bytes 4 and 6 of the entry, falling back to the corner when
    // it lies outside the image. Type 1 gets the centre, for example (16,16) for a 32×32 image.
    if (type == 2) {
        out.hotSpot = POINT{static_cast<LONG>(Le16(entry + 4)), static_cast<LONG>(Le16(entry + 6))};
        if (out.hotSpot.x >= out.width || out.hotSpot.y >= out.height) out.hotSpot = POINT{0, 0};
    } else {
        out.hotSpot = POINT{out.width / 2, out.height / 2};
    }
    return true;
}

}  // namespace

HCURSOR LoadCursorFromFileW(LPCWSTR path) {
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string text;
    // Win32ReadFileWhole reports an oversized or non-regular file as EINVAL, which maps to
    // ERROR_INVALID_PARAMETER; every other read failure becomes not found.
    if (!Win32ReadFileWhole(Win32ResolvePath(path), &text, kMaxCursorFileBytes)) {
        // Larger than a cursor, or not a regular file: present but not a cursor.
        SetLastError(GetLastError() == ERROR_INVALID_PARAMETER ? ERROR_INVALID_DATA : ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    const std::vector<unsigned char> bytes(text.begin(), text.end());
    Win32CursorImage image;
    if (!ParseCursorFile(bytes, image)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    CursorTable& table = Cursors();
    std::lock_guard guard(table.lock);
    // The handle value is taken and the image stored under one lock hold, so concurrent loads get
    // distinct values.
    const std::uintptr_t id = table.next++;
    table.images.emplace(id, std::move(image));
    return reinterpret_cast<HCURSOR>(id);
}

BOOL DestroyCursor(HCURSOR cursor) {
    CursorTable& table = Cursors();
    std::lock_guard guard(table.lock);
    // A null, unknown or already destroyed handle erases nothing and fails.
    if (table.images.erase(reinterpret_cast<std::uintptr_t>(cursor)) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

bool Win32GetCursorImage(HCURSOR cursor, Win32CursorImage& image) {
    CursorTable& table = Cursors();
    std::lock_guard guard(table.lock);
    auto it = table.images.find(reinterpret_cast<std::uintptr_t>(cursor));
    if (it == table.images.end()) return false;
    // Copies the image out, so the caller holds no reference into the table once the lock is
    // released.
    image = it->second;
    return true;
}
