// Internal: device interfaces (one per top-level collection) built from the backend's HID
// interfaces, shared by enumeration and CreateFileW.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/hid/backend.h"
#include "platform/hid/report_descriptor.h"
#include "platform/win32/wintypes.h"

namespace hid {

struct DeviceInterface {
    std::wstring path;
    std::shared_ptr<const InterfaceInfo> info;
    std::shared_ptr<const ParsedDescriptor> parsed;
    std::size_t collection = 0;  // index into parsed->collections
    const Collection& top() const { return parsed->collections[collection]; }
};

// Every device interface present, in the backend's order. An interface whose report
// descriptor does not parse is left out (and traced). False when the bus cannot be listed.
bool list_device_interfaces(std::vector<DeviceInterface>& out, std::string& error);
// The paths of those interfaces, one list shared until the interfaces change.
bool list_device_paths(std::shared_ptr<const std::vector<std::wstring>>& out, std::string& error);

// The interface a path names, when it is present now. On failure `win32_error` and `error`
// say why (ERROR_FILE_NOT_FOUND for a path that is not, or no longer, present).
bool resolve_device_path(const std::wstring& path, DeviceInterface& out, DWORD& win32_error,
                         std::string& error);

// The calling thread's message slot for failures not tied to a handle.
void set_thread_error(std::string text);
const std::string& thread_error();

}  // namespace hid
