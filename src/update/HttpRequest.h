// The request helper of the update query: one form POST (or GET) over the WinHTTP subset, the
// reply body copied into the caller's buffer. Its settings (user agent, time-outs, last error
// code) are process-wide; WinHttpInitDefaults restores them. One request at a time: the update
// query resets the settings before each one.
#pragma once

#include "platform/win32/wintypes.h"

#include <cstddef>
#include <memory>

namespace httprequest {

// Written at the start of the buffer when the request was not sent.
inline constexpr char kNoLinkServer[] = "NO_LINK_SERVER";

// User agent "WinHTTP Client/1.0"; time-outs: name resolution 0 (none), connect 60,000 ms,
// send and receive 30,000 ms; last error code 0.
void WinHttpInitDefaults();

// Sends verb ("GET" or "POST", any case) to url with bodyLength bytes of body and the fixed
// headers "Content-Length: <bodyLength>", "Content-Type: application/x-www-form-urlencoded",
// "Accept:application/prs.Pelmo.v1+json" (each once), and copies the reply body of whatever
// status into buffer, which holds capacity bytes and stays terminated (at most capacity - 1
// body bytes).
// Returns -1 when refused: an empty URL (error code 3), another verb (87), no buffer (87), a
// reply longer than capacity - 1 (122; the buffer is then cleared). Otherwise the number of body
// bytes copied; 0 with the buffer starting "NO_LINK_SERVER" when the request was not sent (no
// connection, a certificate that does not verify, a URL that does not split).
// abortEvent (optional): once signalled the request gives up (as not sent before it went out).
int WinHttpRequest(const wchar_t* verb, const wchar_t* url, const char* body, DWORD bodyLength, char* buffer,
                   std::size_t capacity, HANDLE abortEvent = nullptr);

// The code of the last failure: 0 after a reset, 3 empty URL, 87 bad verb or buffer, 122 reply
// too long, otherwise the WinHTTP error of the step that failed.
DWORD WinHttpGetErrorCode();

// The text converted from the given code page (all code pages are UTF-8 here; malformed bytes
// become U+FFFD). Null for a null text.
std::unique_ptr<wchar_t[]> AnsiToWide(const char* text, UINT codePage);

}  // namespace httprequest
