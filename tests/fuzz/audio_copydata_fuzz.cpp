// WM_COPYDATA blocks from the audio helper as the main window takes them: the first byte picks
// the block kind (levels, values, another), the rest is the data. Nothing may be copied past
// a buffer, and a block that is not whole int32 values or too long must change nothing.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_support.h"
#include "shell/MainWnd.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static shell::CMainWnd* wnd = new shell::CMainWnd;  // no window: only its message handling
    if (size == 0) return 0;
    const ULONG_PTR kind = data[0] % 3;
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    const shell::AudioSpectrumState before = wnd->AudioLight().spectrum;
    COPYDATASTRUCT cds{kind, static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data()};
    LRESULT result = 0;
    if (!wnd->HandleAudioLightMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), result)) std::abort();
    const shell::AudioSpectrumState& after = wnd->AudioLight().spectrum;
    const bool fits = !bytes.empty() && bytes.size() % 4 == 0 &&
                      bytes.size() <= (kind == 1 ? 2000u : kind == 2 ? 24u : 0u);
    if (!fits && (after.levels != before.levels || after.values != before.values)) std::abort();
    if (fits && kind == 2 && after.values[bytes.size() / 4 - 1] !=
                                 static_cast<std::int32_t>(bytes[bytes.size() - 4] | bytes[bytes.size() - 3] << 8 |
                                                           bytes[bytes.size() - 2] << 16 |
                                                           static_cast<std::uint32_t>(bytes[bytes.size() - 1]) << 24))
        std::abort();
    return 0;
}
