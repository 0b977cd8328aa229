// The client side of the online update: app keys, the update query, package downloads and the
// configurator's installed version. No state; any thread may call, but queries run one at a
// time (the request helper's settings are process-wide).
#pragma once

#include "platform/win32/wintypes.h"
#include "update/UpdateTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class CUpdateService {
public:
    // (total bytes, bytes done, row); total 0 reports a failed download. Runs on the
    // downloading thread.
    using ProgressCallback = std::function<void(double total, double done, int row)>;

    // "<vendor>_<kind>_<model>_<product>_<type>", or "NULL" for an entry without a version.
    CDuiString MakeAppKey(const UpdateEntry& entry) const;

    // Asks the update server whether a newer package exists. hexFlag non-zero: versions are
    // hexadecimal (devices), else decimal (the configurator). A request that was not sent gives
    // the name "NO_LINK_SERVER" and status 0; a reply that is not JSON gives the start values.
    // abortEvent (optional) ends a request in progress once signalled.
    UpdateInfo QueryUpdate(const CDuiString& appKey, int currentVersion, int hexFlag, HANDLE abortEvent = nullptr) const;

    // Downloads url into localPath (through "<localPath>.part", renamed when whole, then made
    // executable for its owner). Reports (total, done, row) after every 1,024-byte chunk; the
    // last report (done == total) comes after the file is in place. Any failure reports
    // (0, done, row) once and leaves no file: a URL that is neither https nor http to a loopback
    // host (nothing is requested), a folder that is a link or not the user's own, a HEAD or GET
    // status other than 200, a missing or zero Content-Length, a GET length other than the HEAD
    // total, a read error or early end, a file error, or the abort event.
    void Download(const CDuiString& url, const CDuiString& localPath, const ProgressCallback& callback, int row,
                  HANDLE abortEvent = nullptr) const;

    // "DisplayVersion" of the configurator's uninstall key, dots removed, as a decimal number:
    // 1.0.7 gives 107. 0 when missing.
    int GetInstalledVersion() const;
};

namespace update {

// Lets the registry answer the uninstall key's "DisplayVersion" with the version this program
// was built as: no installer writes it on this system. A value in the registry file wins.
void ProvideInstalledVersion();

// The update server's base address: the environment variable CORVANE_UPDATE_BASE_URL, else the
// build's value. Empty when neither is set or the address is not acceptable (see IsAllowedUrl;
// it must also end in '/').
std::wstring UpdateBaseUrl();

// https, or http to a loopback host (127.0.0.0/8, ::1, localhost).
bool IsAllowedUrl(const std::wstring& url);

// The digits of base at the start of text (no blanks, sign or prefix), saturating at
// 0xFFFFFFFF; 0 when the text starts with no digit.
std::uint32_t ParseVersionNumber(std::wstring_view text, int base);

// Turns a reply body into the query result, starting from `start`. A body that is not JSON
// leaves `start` as it is; members of an unexpected type read as missing.
UpdateInfo ParseUpdateReply(std::string_view reply, int currentVersion, bool hex, UpdateInfo start = {});

}  // namespace update
