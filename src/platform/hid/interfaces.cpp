/*
 * Turns the backend's list of HID interfaces into device interfaces, one for each top-level
 * collection of each interface's parsed report descriptor, and serves them to the SetupAPI calls
 * below and to path resolution. The backend is made on first use: the simulator when the socket
 * environment variable is set and non-empty, otherwise hidraw. Listings go through refresh_parsed,
 * which reparses only when the backend's snapshot differs from the cached one, so repeated scans
 * reuse descriptors and the same shared path vector. SetupDiGetClassDevsW puts that path vector
 * into a handle-backed set, and the enumeration and detail calls index into it by the member index
 * kept in Reserved. A scan holds g_parsed_mutex while current_backend takes g_backend_mutex, so
 * the parsed lock is always taken first.
 */
#include "platform/hid/interfaces.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/hid/device_path.h"
#include "platform/hid/devsim_wire.h"
#include "platform/hid/hid.h"
#include "platform/win32/handle.h"
#include "platform/win32/sync.h"

#if __has_include("platform/win32/trace.h")
#include "platform/win32/trace.h"
// With the header present, trace writes through OutputDebugStringA; without it, trace discards its
// text.
#define HID_HAVE_TRACE 1
#endif

namespace hid {
namespace {

// Created by current_backend on first call and kept until reset_backend_for_testing; the mutex
// guards only that creation and reset, not calls on the backend.
std::mutex g_backend_mutex;
std::unique_ptr<Backend> g_backend;

// The device interfaces of the backend's last list. Parsed (and traced) again only when the
// list changes: a scan that finds nothing new parses nothing.
struct ParsedInterfaces {
    // The snapshot this cache was built from, compared by == with each new snapshot to decide
    // whether to reparse.
    InterfaceList source;
    std::vector<DeviceInterface> interfaces;
    // Each reparse makes a new vector, so a set still holding the old one keeps its indices valid.
    std::shared_ptr<const std::vector<std::wstring>> paths;  // shared by the scans' sets
};
std::mutex g_parsed_mutex;
ParsedInterfaces g_parsed;

// Per thread, so one thread's failure message is not overwritten by another thread's call.
thread_local std::string t_error = "Success";

void trace(const std::string& text) {
#ifdef HID_HAVE_TRACE
    OutputDebugStringA(("hid: " + text + "\n").c_str());
#else
    (void)text;
#endif
}

// Notes from a descriptor that parses are traced, not returned; on failure `error` names the
// instance and the result is null.
std::shared_ptr<const ParsedDescriptor> parse(const InterfaceInfo& info, std::string& error) {
    ParseResult r = parse_report_descriptor(info.descriptor);
    if (!r.ok) {
        error = "report descriptor of " + info.instance + ": " + r.error;
        return nullptr;
    }
    for (const std::string& note : r.notes)
        trace("report descriptor of " + info.instance + ": " + note);
    return std::make_shared<const ParsedDescriptor>(std::move(r.descriptor));
}

// The collection number is set, 1-based, only when the descriptor has more than one top-level
// collection: index 0 of a three-collection descriptor gets collection 1, and a single-collection
// device gets none. resolve_device_path checks paths by the same rule.
std::wstring path_of(const InterfaceInfo& info, const ParsedDescriptor& d, std::size_t index) {
    PathParts parts;
    parts.vendor_id = info.vendor_id;
    parts.product_id = info.product_id;
    parts.interface_number = info.interface_number;
    if (d.collections.size() > 1) parts.collection = static_cast<std::uint8_t>(index + 1);
    parts.instance = info.instance;
    return format_device_path(parts);
}

}  // namespace

namespace {

// The events are not owned here: callers add and remove their own handles. g_backend_made lets
// ChangesWatched answer without creating a backend.
std::mutex g_change_mutex;
std::vector<HANDLE> g_change_events;
std::atomic<bool> g_backend_made{false};

}  // namespace

// Runs under g_change_mutex, which RemoveChangeEvent also takes, so an event is not set after its
// removal has returned.
void notify_interfaces_changed() {
    std::lock_guard lock(g_change_mutex);
    for (HANDLE event : g_change_events) SetEvent(event);
}

void AddChangeEvent(HANDLE event) {
    std::lock_guard lock(g_change_mutex);
    // Duplicates are kept; RemoveChangeEvent erases every copy.
    g_change_events.push_back(event);
}

void RemoveChangeEvent(HANDLE event) {
    std::lock_guard lock(g_change_mutex);
    std::erase(g_change_events, event);
}

bool ChangesWatched() {
    // Before the first listing there is no backend, and nothing to watch yet.
    return g_backend_made.load() && current_backend().watching();
}

// The returned reference outlives the lock and stays valid until reset_backend_for_testing
// destroys the backend. An empty variable counts as unset.
Backend& current_backend() {
    std::lock_guard lock(g_backend_mutex);
    if (!g_backend) {
        const char* socket = std::getenv(devsim_wire::kSocketEnv);
        if (socket != nullptr && *socket != '\0')
            g_backend = make_devsim_backend(socket);
        else
            g_backend = make_hidraw_backend();
        g_backend_made = true;
    }
    return *g_backend;
}

void reset_backend_for_testing() {
    {
        std::lock_guard lock(g_backend_mutex);
        g_backend.reset();
        g_backend_made = false;
    }
    // Scans take this lock first and the backend's second: never both here.
    std::lock_guard lock(g_parsed_mutex);
    // Clearing the cache makes the next listing reparse everything from the new backend.
    g_parsed = {};
}

// Takes a fresh snapshot and searches it by instance; a failed snapshot and a missing instance
// both give nullopt.
std::optional<InterfaceInfo> Backend::find(const std::string& instance) {
    InterfaceList all;
    std::string error;
    if (!snapshot(all, error)) return std::nullopt;
    for (const InterfaceInfo& i : *all)
        if (i.instance == instance) return i;
    return std::nullopt;
}

void set_thread_error(std::string text) { t_error = std::move(text); }
const std::string& thread_error() { return t_error; }

namespace {

// Under g_parsed_mutex: brings g_parsed up to the backend's current list.
bool refresh_parsed(std::string& error) {
    InterfaceList found;
    if (!current_backend().snapshot(found, error)) return false;
    // The paths check makes the first call build even when the snapshot compares equal to the
    // default, empty source.
    if (g_parsed.source == found && g_parsed.paths) return true;
    std::vector<DeviceInterface> built;
    auto paths = std::make_shared<std::vector<std::wstring>>();
    // An interface whose descriptor does not parse is traced and skipped, so the lists can be
    // shorter than the snapshot. Each collection of an interface gets one entry, all sharing one
    // info and one parsed descriptor.
    for (const InterfaceInfo& i : *found) {
        auto info = std::make_shared<const InterfaceInfo>(i);
        std::string why;
        auto parsed = parse(*info, why);
        if (!parsed) {
            trace(why);
            continue;
        }
        for (std::size_t c = 0; c < parsed->collections.size(); ++c) {
            built.push_back({path_of(*info, *parsed, c), info, parsed, c});
            paths->push_back(built.back().path);
        }
    }
    // The cache is replaced only after a full build; a failed snapshot leaves it as it was.
    g_parsed = {found, std::move(built), std::move(paths)};
    return true;
}

}  // namespace

bool list_device_interfaces(std::vector<DeviceInterface>& out, std::string& error) {
    // Cleared before locking, so a failure leaves `out` empty.
    out.clear();
    std::lock_guard lock(g_parsed_mutex);
    if (!refresh_parsed(error)) return false;
    out = g_parsed.interfaces;
    return true;
}

bool list_device_paths(std::shared_ptr<const std::vector<std::wstring>>& out,
                       std::string& error) {
    std::lock_guard lock(g_parsed_mutex);
    if (!refresh_parsed(error)) return false;
    // Hands out the cached vector itself, so callers see the same pointer until the interfaces
    // change.
    out = g_parsed.paths;
    return true;
}

bool resolve_device_path(const std::wstring& path, DeviceInterface& out, DWORD& win32_error,
                         std::string& error) {
    // Every failure below keeps ERROR_FILE_NOT_FOUND except a descriptor that does not parse,
    // which gives ERROR_GEN_FAILURE.
    win32_error = ERROR_FILE_NOT_FOUND;
    const std::optional<PathParts> parts = parse_device_path(path);
    if (!parts) {
        error = "not a HID device interface path";
        return false;
    }
    std::optional<InterfaceInfo> found = current_backend().find(parts->instance);
    // The instance must still carry the path's vendor, product and interface numbers, otherwise
    // the path counts as not present.
    if (!found || found->vendor_id != parts->vendor_id ||
        found->product_id != parts->product_id ||
        found->interface_number != parts->interface_number) {
        error = "device " + parts->instance + " is not present";
        return false;
    }
    // A scan checks every present device each pass: reuse what the listing parsed.
    std::shared_ptr<const InterfaceInfo> info;
    std::shared_ptr<const ParsedDescriptor> parsed;
    {
        std::lock_guard lock(g_parsed_mutex);
        for (const DeviceInterface& i : g_parsed.interfaces)
            if (*i.info == *found) {
                info = i.info;
                parsed = i.parsed;
                break;
            }
    }
    // The fresh parse is used for this call only and is not stored in g_parsed.
    if (!parsed) {
        info = std::make_shared<const InterfaceInfo>(std::move(*found));
        parsed = parse(*info, error);
        if (!parsed) {
            win32_error = ERROR_GEN_FAILURE;
            return false;
        }
    }
    std::size_t index = 0;
    // With several collections the path must name one from 1 to the count: with 2 collections,
    // collection 2 gives index 1 and collection 3 fails. A single-collection descriptor rejects
    // any collection number.
    if (parsed->collections.size() > 1) {
        if (!parts->collection || *parts->collection > parsed->collections.size()) {
            error = "no such collection on " + parts->instance;
            return false;
        }
        index = *parts->collection - 1u;
    } else if (parts->collection) {
        error = "no such collection on " + parts->instance;
        return false;
    }
    out = {path_of(*info, *parsed, index), info, parsed, index};
    return true;
}

}  // namespace hid

// ---- SetupAPI ---------------------------------------------------------------------------------

namespace {

// The only interface class these calls recognise: HidD_GetHidGuid returns it and the SetupDi calls
// compare against it.
constexpr GUID kHidGuid = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

class DeviceInfoSet : public Win32Object {
public:
    // Starts as an empty list, so a set made for any other class enumerates nothing.
    std::shared_ptr<const std::vector<std::wstring>> paths =
        std::make_shared<const std::vector<std::wstring>>();
};

// Null, with ERROR_INVALID_HANDLE, when the handle does not name a DeviceInfoSet.
std::shared_ptr<DeviceInfoSet> lookup_set(HDEVINFO set) {
    auto s = Win32LookupHandleAs<DeviceInfoSet>(set);
    if (!s) SetLastError(ERROR_INVALID_HANDLE);
    return s;
}

}  // namespace

void HidD_GetHidGuid(LPGUID HidGuid) {
    if (HidGuid != nullptr) *HidGuid = kHidGuid;
}

HDEVINFO SetupDiGetClassDevsW(const GUID* ClassGuid, PCWSTR, HWND, DWORD Flags) {
    auto set = std::make_shared<DeviceInfoSet>();
    // Lists only with DIGCF_DEVICEINTERFACE plus either DIGCF_ALLCLASSES or the HID class. Any
    // other combination still returns a valid handle, to an empty set. The enumerator and window
    // are ignored.
    const bool hid_interfaces = (Flags & DIGCF_DEVICEINTERFACE) &&
                                ((Flags & DIGCF_ALLCLASSES) || (ClassGuid && *ClassGuid == kHidGuid));
    if (hid_interfaces) {
        std::string error;
        if (!hid::list_device_paths(set->paths, error)) {
            // There is no handle yet to carry the message, so it goes to the thread's error slot.
            hid::set_thread_error("enumeration: " + error);
            SetLastError(ERROR_GEN_FAILURE);
            return INVALID_HANDLE_VALUE;
        }
    }
    return Win32MakeHandle(set);
}

BOOL SetupDiEnumDeviceInterfaces(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA,
                                 const GUID* InterfaceClassGuid, DWORD MemberIndex,
                                 PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData) {
    auto set = lookup_set(DeviceInfoSet);
    if (!set) return FALSE;
    // cbSize must match exactly.
    if (DeviceInterfaceData == nullptr ||
        DeviceInterfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) {
        SetLastError(ERROR_INVALID_USER_BUFFER);
        return FALSE;
    }
    // Another class reads as the end of the set rather than as an error, which ends a caller's
    // enumeration loop.
    if ((InterfaceClassGuid && !(*InterfaceClassGuid == kHidGuid)) ||
        MemberIndex >= set->paths->size()) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    DeviceInterfaceData->InterfaceClassGuid = kHidGuid;
    DeviceInterfaceData->Flags = 1;  // active
    // The detail call reads the member index back from here and bounds-checks it against its own
    // set.
    DeviceInterfaceData->Reserved = MemberIndex;
    return TRUE;
}

BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO DeviceInfoSet,
                                      PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_W Detail, DWORD DetailSize,
                                      PDWORD RequiredSize, PSP_DEVINFO_DATA) {
    auto set = lookup_set(DeviceInfoSet);
    if (!set) return FALSE;
    if (DeviceInterfaceData == nullptr || DeviceInterfaceData->Reserved >= set->paths->size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::wstring& path = (*set->paths)[DeviceInterfaceData->Reserved];
    // The fixed part up to DevicePath plus the path and its terminator: a 40-character path needs
    // that offset plus 41 WCHARs.
    const DWORD needed = static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) +
                                            (path.size() + 1) * sizeof(WCHAR));
    // Set before the size check, so a first call with no buffer learns the size for the second
    // call.
    if (RequiredSize) *RequiredSize = needed;
    if (Detail == nullptr || DetailSize < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // The fixed part is 6 bytes in a 32-bit Windows build and 8 here; callers write either.
    if (Detail->cbSize != 6 && Detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) {
        SetLastError(ERROR_INVALID_USER_BUFFER);
        return FALSE;
    }
    // Copies the terminator too; cbSize is left as the caller wrote it.
    std::memcpy(Detail->DevicePath, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    return TRUE;
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet) {
    // Checks the handle's type first, so only a device information set is closed through this
    // call.
    if (!lookup_set(DeviceInfoSet)) return FALSE;
    return CloseHandle(DeviceInfoSet);
}
