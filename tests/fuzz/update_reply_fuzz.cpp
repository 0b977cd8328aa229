// The update server's reply to a query (first byte: hexadecimal versions when odd), and the
// package address it names, through the update service's reader and its address check.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/http/winhttp.h"
#include "update/UpdateService.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool hex = (data[0] & 1) != 0;
    const std::string_view reply(reinterpret_cast<const char*>(data + 1), size - 1);
    UpdateInfo start;
    start.name = L"start";
    const UpdateInfo info = update::ParseUpdateReply(reply, 0x0104, hex, start);
    if (info.status == 0) {
        // Not parsed: the start values stay.
        if (info.name != L"start" || info.deviceId != 0 || !info.downloadUrl.IsEmpty()) std::abort();
    } else if (info.status != 1 && info.status != 7) {
        std::abort();
    }
    // The address the reply names is checked before anything is fetched from it.
    const std::wstring& url = info.downloadUrl.Str();
    if (update::IsAllowedUrl(url)) {
        wchar_t host[512] = {};
        URL_COMPONENTS parts{};
        parts.dwStructSize = sizeof parts;
        parts.lpszHostName = host;
        parts.dwHostNameLength = 512;
        if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) std::abort();
        const std::wstring h(host);
        if (parts.nScheme != INTERNET_SCHEME_HTTPS && h != L"localhost" && h != L"::1" && h.rfind(L"127.", 0) != 0)
            std::abort();
    }
    return 0;
}
