// Open device interfaces: the HANDLE kind behind CreateFileW on a HID path, its input queue and
// overlapped transfers, and the HidD_* calls that work on it.
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

#include "platform/hid/hid.h"
#include "platform/hid/interfaces.h"
#include "platform/win32/sync.h"
#include "platform/win32/text.h"

namespace {

using hid::ReportKind;

// OVERLAPPED.Internal holds the transfer state: pending, 0 for success, else kFailed | code.
constexpr ULONG_PTR kPending = 0x103;
// A failed transfer stores kFailed OR'd with its Win32 code; result() strips these bits again with
// & ~kFailed to recover the code.
constexpr ULONG_PTR kFailed = 0xC0000000u;
// Once this many reports are waiting, deliver drops the oldest, so a slow reader loses the
// earliest input rather than the newest.
constexpr std::size_t kInputBuffers = 32;  // reports kept per handle, as the class driver does

// Produces messages such as "read: <strerror text>" for the per-handle and thread error strings.
std::string errno_text(const char* operation, int err) {
    return std::string(operation) + ": " + std::strerror(err);
}

// One opened device interface. A Connection attached at open time calls deliver() from its own
// thread, which either completes the oldest parked overlapped read or queues the report. ReadFile,
// GetOverlappedResult and the cancel calls consume that state under mutex_, and cv_ wakes any
// thread blocked on it.
class HidFile : public Win32Object {
public:
    HidFile(hid::DeviceInterface iface, DWORD access)
        : iface_(std::move(iface)), access_(access) {}
    // conn_ is null for a handle opened with neither read nor write access.
    ~HidFile() override {
        if (conn_) conn_->stop();
    }

    const hid::DeviceInterface& iface() const { return iface_; }
    const hid::Collection& top() const { return iface_.top(); }
    bool can_read() const { return (access_ & GENERIC_READ) != 0; }
    bool can_write() const { return (access_ & GENERIC_WRITE) != 0; }
    // A raw pointer for the report_call lambdas; it is non-null whenever op runs, because
    // report_call checks conn_ first.
    hid::Connection* conn() const { return conn_.get(); }

    // Called once by CreateFileW right after the object is built. From start() on, deliver and
    // gone may run on the connection's thread at any time, so everything they touch is guarded by
    // mutex_.
    void attach(std::unique_ptr<hid::Connection> conn) {
        conn_ = std::move(conn);
        hid::ConnectionSink sink;
        // The connection is stopped before this object goes away, so a raw pointer is safe.
        sink.on_input = [this](const std::uint8_t* data, std::size_t size) { deliver(data, size); };
        sink.on_gone = [this](int err) { gone(err); };
        conn_->start(std::move(sink));
    }

    // The order matters. Setting closed_ and aborting the parked reads first makes every waiter's
    // predicate true and turns later calls away with ERROR_INVALID_HANDLE. stop() then ends the
    // callbacks. Finally, inside_ reaches zero only after each thread in a blocking read, a
    // GetOverlappedResult wait or a report call has left.
    void OnClose() override {
        {
            std::unique_lock lock(mutex_);
            closed_ = true;
            finish_all_locked(ERROR_OPERATION_ABORTED);
            cv_.notify_all();
        }
        // Wakes writers blocked in the backend and ends input delivery.
        if (conn_) conn_->stop();
        // mutex_ is taken again only after stop(), because the connection's callbacks lock it
        // themselves.
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return inside_ == 0; });
    }

    // ---- errors ----
    void fail(DWORD code, std::string text, bool read = false) {
        {
            // The text goes into one of two slots: read_error_ for ReadFile and error_ for every
            // other call. Callers use the form `return fail(...), FALSE`.
            std::lock_guard lock(mutex_);
            (read ? read_error_ : error_) = std::move(text);
        }
        SetLastError(code);
    }
    // The copy is made under the lock because gone() may write read_error_ from the connection's
    // thread.
    std::string error_text(bool read) {
        std::lock_guard lock(mutex_);
        return read ? read_error_ : error_;
    }
    // Resets the slot to "Success", its starting text, so a successful call does not leave an old
    // message behind.
    void clear_error(bool read) {
        std::lock_guard lock(mutex_);
        (read ? read_error_ : error_) = "Success";
    }

    // ---- reads ----
    BOOL read(std::uint8_t* buffer, DWORD size, LPDWORD done, LPOVERLAPPED ov) {
        // Every read yields exactly report_length[0] bytes, the size deliver builds input reports
        // with, report id byte included; a larger buffer is accepted but only that many bytes are
        // written.
        const DWORD length = top().report_length[0];
        if (done) *done = 0;
        // The count and the event are reset before any check, so a failed call never leaves a
        // stale count or a signalled event.
        if (ov && ov->hEvent) ResetEvent(ov->hEvent);
        if (!can_read() || !conn_)
            return fail(ERROR_ACCESS_DENIED, "ReadFile: not opened for reading", true), FALSE;
        if (length == 0)
            return fail(ERROR_INVALID_FUNCTION, "ReadFile: collection has no input report", true),
                   FALSE;
        // Example: a collection with 64 data bytes plus its id byte has length 65, so a 64-byte
        // buffer fails here.
        if (buffer == nullptr || size < length)
            return fail(ERROR_INVALID_USER_BUFFER,
                        "ReadFile: buffer smaller than the input report length " +
                            std::to_string(length), true),
                   FALSE;
        std::unique_lock lock(mutex_);
        // closed_ is tested before gone_, so a handle that is both closed and unplugged reports
        // ERROR_INVALID_HANDLE.
        if (DWORD code = unusable_locked()) {
            lock.unlock();
            return fail(code, code == ERROR_DEVICE_NOT_CONNECTED ? "ReadFile: device disconnected"
                                                                 : "ReadFile: handle closed",
                        true),
                   FALSE;
        }
        // A queued report completes the call at once, overlapped or not; the OVERLAPPED is filled
        // and its event set, so GetOverlappedResult returns the length without waiting.
        if (!queue_.empty()) {
            take_locked(buffer);
            if (done) *done = length;
            if (ov) complete_locked(ov, 0, length);
            return TRUE;
        }
        // No report yet: the OVERLAPPED is marked pending and parked together with the buffer and
        // the calling thread. deliver fills the oldest parked read first, and CancelIo matches on
        // the thread. The buffer must stay valid until the read completes.
        if (ov) {
            ov->Internal = kPending;
            ov->InternalHigh = 0;
            pending_.push_back({ov, buffer, std::this_thread::get_id()});
            lock.unlock();
            SetLastError(ERROR_IO_PENDING);
            return FALSE;
        }
        // A blocking read on a handle opened without FILE_FLAG_OVERLAPPED.
        ++inside_;
        // Wakes on a new report or on close or unplug; inside_ counts this thread so OnClose
        // cannot return while it still touches the object.
        cv_.wait(lock, [&] { return !queue_.empty() || unusable_locked() != 0; });
        --inside_;
        cv_.notify_all();
        // The queue is tested first, so a report queued before a close or unplug is still
        // returned; only an empty queue means failure.
        if (queue_.empty()) {
            const DWORD code = unusable_locked();
            lock.unlock();
            return fail(code, "ReadFile: device disconnected or handle closed", true), FALSE;
        }
        take_locked(buffer);
        if (done) *done = length;
        return TRUE;
    }

    // Polls or waits on Internal, which the completion paths and WriteFile write. done receives
    // InternalHigh even on failure, and that is 0 for aborted or disconnected reads.
    BOOL result(LPOVERLAPPED ov, LPDWORD done, BOOL wait) {
        std::unique_lock lock(mutex_);
        // Only parked overlapped reads can be pending; WriteFile completes its OVERLAPPED before
        // it returns.
        if (ov->Internal == kPending) {
            if (!wait) {
                lock.unlock();
                SetLastError(ERROR_IO_INCOMPLETE);
                return FALSE;
            }
            ++inside_;
            // There is no timeout: the wait ends only when something completes this OVERLAPPED
            // through a report, a cancel, a close or an unplug.
            cv_.wait(lock, [&] { return ov->Internal != kPending; });
            --inside_;
            cv_.notify_all();
        }
        if (done) *done = static_cast<DWORD>(ov->InternalHigh);
        if (ov->Internal == 0) return TRUE;
        // Example: kFailed | ERROR_OPERATION_ABORTED comes back as ERROR_OPERATION_ABORTED.
        const DWORD code = static_cast<DWORD>(ov->Internal & ~kFailed);
        lock.unlock();
        SetLastError(code);
        return FALSE;
    }

    // Ends the matching transfers now; false when none matched.
    bool cancel(LPOVERLAPPED only, bool this_thread_only) {
        // A null `only` matches every parked read; this_thread_only limits the match to reads
        // started by the calling thread.
        std::lock_guard lock(mutex_);
        bool any = false;
        for (auto it = pending_.begin(); it != pending_.end();) {
            const bool match = (only == nullptr || it->ov == only) &&
                               (!this_thread_only || it->thread == std::this_thread::get_id());
            if (!match) {
                ++it;
                continue;
            }
            // Aborted reads report 0 bytes and have their event set, so a waiting
            // GetOverlappedResult wakes with ERROR_OPERATION_ABORTED.
            complete_locked(it->ov, ERROR_OPERATION_ABORTED, 0);
            it = pending_.erase(it);
            any = true;
        }
        cv_.notify_all();
        return any;
    }

    // ---- report calls that go to the backend ----
    // Checks the report buffer and runs `op` on the connection with the report's exact length.
    template <typename Op>
    BOOL report_call(const char* name, ReportKind kind, bool needs_write, std::uint8_t* buffer,
                     DWORD size, DWORD* sent, Op op) {
        // error_ is cleared first so the message reflects this call alone; sent stays 0 on any
        // failure.
        if (sent) *sent = 0;
        clear_error(false);
        // Get and set feature and get input report accept either access bit, while write and set
        // output report need GENERIC_WRITE.
        if (!conn_ || (needs_write ? !can_write() : !(can_read() || can_write())))
            return fail(ERROR_ACCESS_DENIED, std::string(name) + ": not opened for I/O"), FALSE;
        if (buffer == nullptr || size < 1)
            return fail(ERROR_INVALID_USER_BUFFER, std::string(name) + ": zero buffer/length"),
                   FALSE;
        // buffer[0] is the report id. The collection's size for that id and kind decides how many
        // bytes op gets, so a larger buffer is trimmed to the exact report length; 0 means the
        // collection does not declare that report.
        const std::uint16_t length = top().report_size(kind, buffer[0]);
        if (length == 0)
            return fail(ERROR_INVALID_PARAMETER, std::string(name) + ": report id " +
                                                     std::to_string(buffer[0]) +
                                                     " is not a report of this collection"),
                   FALSE;
        if (size < length)
            return fail(ERROR_INVALID_USER_BUFFER, std::string(name) + ": buffer of " +
                                                       std::to_string(size) +
                                                       " bytes, report needs " +
                                                       std::to_string(length)),
                   FALSE;
        {
            std::lock_guard lock(mutex_);
            // This is the same close and unplug check as in read, but error_ is set directly:
            // mutex_ is already held, and fail() would lock it again.
            if (DWORD code = unusable_locked()) {
                error_ = std::string(name) + (code == ERROR_DEVICE_NOT_CONNECTED
                                                  ? ": device disconnected"
                                                  : ": handle closed");
                SetLastError(code);
                return FALSE;
            }
            // inside_ is raised before the lock is released so that OnClose waits for op. op runs
            // unlocked so a slow backend call does not hold up deliver, which needs mutex_.
            ++inside_;
        }
        const int r = op(buffer, length);
        {
            std::lock_guard lock(mutex_);
            --inside_;
            cv_.notify_all();
        }
        // op returns a byte count or a negative errno; ENODEV and ESHUTDOWN both mean the device
        // went away.
        if (r < 0) {
            const int err = -r;
            const DWORD code = (err == ENODEV || err == ESHUTDOWN) ? ERROR_DEVICE_NOT_CONNECTED
                                                                   : Win32ErrorFromErrno(err);
            return fail(code, errno_text(name, err)), FALSE;
        }
        if (sent) *sent = static_cast<DWORD>(r);
        return TRUE;
    }

private:
    // One parked overlapped read: where its report goes and which thread started it, for CancelIo.
    struct Pending {
        LPOVERLAPPED ov;
        std::uint8_t* buffer;
        std::thread::id thread;
    };

    // 0 means usable; any other value is the Win32 code that callers pass on.
    DWORD unusable_locked() const {
        if (closed_) return ERROR_INVALID_HANDLE;
        if (gone_) return ERROR_DEVICE_NOT_CONNECTED;
        return 0;
    }

    // Only deliver fills the queue, so each entry is report_length[0] bytes long, the size read()
    // checked the buffer against.
    void take_locked(std::uint8_t* buffer) {
        const std::vector<std::uint8_t>& r = queue_.front();
        std::memcpy(buffer, r.data(), r.size());
        queue_.pop_front();
    }

    // Code 0 means success; any other code is stored as kFailed | code.
    static void complete_locked(LPOVERLAPPED ov, DWORD code, DWORD bytes) {
        ov->InternalHigh = bytes;
        ov->Internal = code == 0 ? 0 : (kFailed | code);
        if (ov->hEvent) SetEvent(ov->hEvent);
    }

    // Used on close and on unplug; each parked read completes with 0 bytes.
    void finish_all_locked(DWORD code) {
        for (const Pending& p : pending_) complete_locked(p.ov, code, 0);
        pending_.clear();
    }

    // Reader thread: one input report from the device, routed to this collection by report id.
    void deliver(const std::uint8_t* data, std::size_t size) {
        // The descriptor decides whether the first byte of data is a report id; without ids, every
        // input report counts as id 0.
        const hid::ParsedDescriptor& d = *iface_.parsed;
        // The report is an id byte followed by the payload, zero-padded or cut to
        // report_length[0]. Example: length 9, no report ids and 4 data bytes gives 00, then the 4
        // bytes, then four zeros.
        std::vector<std::uint8_t> report(top().report_length[0], 0);
        if (report.empty() || size == 0) return;
        std::uint8_t id = 0;
        const std::uint8_t* payload = data;
        std::size_t payload_size = size;
        if (d.uses_report_ids) {
            id = data[0];
            ++payload;
            --payload_size;
        }
        // Input whose id this collection does not declare is dropped here.
        if (!top().declares(ReportKind::kInput, id)) return;
        report[0] = id;
        std::memcpy(report.data() + 1, payload, std::min(payload_size, report.size() - 1));

        std::lock_guard lock(mutex_);
        if (closed_ || gone_) return;
        // A parked read takes the report directly, so the queue only grows while no read is
        // waiting.
        if (!pending_.empty()) {
            Pending p = pending_.front();
            pending_.pop_front();
            std::memcpy(p.buffer, report.data(), report.size());
            complete_locked(p.ov, 0, static_cast<DWORD>(report.size()));
            cv_.notify_all();
            return;
        }
        if (queue_.size() >= kInputBuffers) queue_.pop_front();
        queue_.push_back(std::move(report));
        cv_.notify_all();
    }

    // Runs on the connection's thread when input ends. Every parked read fails with
    // ERROR_DEVICE_NOT_CONNECTED, and unusable_locked turns later calls away.
    void gone(int err) {
        std::lock_guard lock(mutex_);
        gone_ = true;
        read_error_ = errno_text("read", err);
        finish_all_locked(ERROR_DEVICE_NOT_CONNECTED);
        cv_.notify_all();
    }

    const hid::DeviceInterface iface_;
    const DWORD access_;
    std::unique_ptr<hid::Connection> conn_;

    std::mutex mutex_;
    std::condition_variable cv_;
    // Reports waiting for a read, oldest first, never more than kInputBuffers.
    std::deque<std::vector<std::uint8_t>> queue_;
    // Parked overlapped reads in the order they were started; deliver takes from the front.
    std::list<Pending> pending_;
    bool closed_ = false;
    bool gone_ = false;
    int inside_ = 0;  // threads inside a blocking call; OnClose waits for them
    // These texts are what LastErrorText and LastReadErrorText return.
    std::string error_ = "Success";
    std::string read_error_ = "Success";
};

// Every exported handle call starts here; a handle the lookup does not resolve fails with
// ERROR_INVALID_HANDLE.
std::shared_ptr<HidFile> lookup_file(HANDLE h) {
    auto f = Win32LookupHandleAs<HidFile>(h);
    if (!f) SetLastError(ERROR_INVALID_HANDLE);
    return f;
}

// Maps open errors to what CreateFileW callers test for: a missing node gives
// ERROR_FILE_NOT_FOUND, a permission error ERROR_ACCESS_DENIED, and a busy node
// ERROR_SHARING_VIOLATION.
DWORD win32_from_open_errno(int err) {
    switch (err) {
        case ENOENT:
        case ENODEV:
        case ENXIO: return ERROR_FILE_NOT_FOUND;
        case EACCES:
        case EPERM: return ERROR_ACCESS_DENIED;
        case EBUSY: return ERROR_SHARING_VIOLATION;
        default: return Win32ErrorFromErrno(err);
    }
}

// Copies the wide text with its terminator; length counts bytes. Example: "Pad" needs 4 *
// sizeof(wchar_t) bytes, and a shorter buffer gets nothing.
BOOLEAN copy_string(HANDLE h, const std::string& utf8, PVOID buffer, ULONG length) {
    auto f = lookup_file(h);
    if (!f) return FALSE;
    std::wstring wide;
    textconv::DecodeUtf8(utf8, wide);
    const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
    if (buffer == nullptr || length < bytes) {
        f->fail(ERROR_INSUFFICIENT_BUFFER, "string: buffer too small");
        return FALSE;
    }
    std::memcpy(buffer, wide.c_str(), bytes);
    return TRUE;
}

}  // namespace

// Share mode, flags and template are ignored, so a read is overlapped only when ReadFile is given
// an OVERLAPPED. Failures are recorded in the thread error, because there is no handle to carry
// them.
HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD, LPSECURITY_ATTRIBUTES,
                   DWORD dwCreationDisposition, DWORD, HANDLE) {
    if (lpFileName == nullptr || dwCreationDisposition != OPEN_EXISTING) {
        hid::set_thread_error("CreateFileW: only existing device interfaces can be opened");
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    hid::DeviceInterface iface;
    DWORD code = 0;
    std::string error;
    if (!hid::resolve_device_path(lpFileName, iface, code, error)) {
        hid::set_thread_error("CreateFileW: " + error);
        SetLastError(code);
        return INVALID_HANDLE_VALUE;
    }
    auto file = std::make_shared<HidFile>(iface, dwDesiredAccess);
    const bool read = (dwDesiredAccess & GENERIC_READ) != 0;
    const bool write = (dwDesiredAccess & GENERIC_WRITE) != 0;
    // With neither access bit set, no connection is opened; the handle still serves attributes,
    // strings and preparsed data.
    if (read || write) {
        int err = 0;
        std::unique_ptr<hid::Connection> conn =
            hid::current_backend().open(*iface.info, read, write, err);
        if (!conn) {
            hid::set_thread_error(errno_text("CreateFileW: open", err));
            SetLastError(win32_from_open_errno(err));
            return INVALID_HANDLE_VALUE;
        }
        file->attach(std::move(conn));
    }
    hid::set_thread_error("Success");
    return Win32MakeHandle(file);
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
              LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped) {
    auto f = lookup_file(hFile);
    if (!f) return FALSE;
    // Clearing the read slot here means every ReadFile, including one that fails early, starts
    // from "Success".
    f->clear_error(true);
    return f->read(static_cast<std::uint8_t*>(lpBuffer), nNumberOfBytesToRead,
                   lpNumberOfBytesRead, lpOverlapped);
}

// Writes run synchronously: the backend write finishes before the call returns, and any OVERLAPPED
// is completed on the spot, so GetOverlappedResult never finds it pending.
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
               LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
    auto f = lookup_file(hFile);
    if (!f) return FALSE;
    if (lpOverlapped && lpOverlapped->hEvent) ResetEvent(lpOverlapped->hEvent);
    DWORD sent = 0;
    // The buffer is only read; the report call takes a mutable pointer for the get calls.
    auto* bytes = static_cast<std::uint8_t*>(const_cast<void*>(lpBuffer));
    const BOOL ok = f->report_call("write", ReportKind::kOutput, true, bytes,
                                   nNumberOfBytesToWrite, &sent,
                                   [&](std::uint8_t* b, std::size_t n) {
                                       return f->conn()->write(b, n);
                                   });
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = sent;
    if (lpOverlapped) {
        lpOverlapped->InternalHigh = sent;
        // The event is set only on success; a failure shows in the return value and in Internal.
        lpOverlapped->Internal = ok ? 0 : (kFailed | GetLastError());
        if (ok && lpOverlapped->hEvent) SetEvent(lpOverlapped->hEvent);
    }
    return ok;
}

BOOL GetOverlappedResult(HANDLE hFile, LPOVERLAPPED lpOverlapped,
                         LPDWORD lpNumberOfBytesTransferred, BOOL bWait) {
    auto f = lookup_file(hFile);
    if (!f) return FALSE;
    if (lpOverlapped == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return f->result(lpOverlapped, lpNumberOfBytesTransferred, bWait);
}

// Cancels only reads started by the calling thread and returns TRUE even when none matched.
BOOL CancelIo(HANDLE hFile) {
    auto f = lookup_file(hFile);
    if (!f) return FALSE;
    f->cancel(nullptr, true);
    return TRUE;
}

// Cancels reads from any thread, and all of them when lpOverlapped is null; ERROR_NOT_FOUND when
// nothing matched.
BOOL CancelIoEx(HANDLE hFile, LPOVERLAPPED lpOverlapped) {
    auto f = lookup_file(hFile);
    if (!f) return FALSE;
    if (!f->cancel(lpOverlapped, false)) {
        SetLastError(ERROR_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

// The values come from enumeration data with no device traffic, so this also works on handles
// opened without access.
BOOLEAN HidD_GetAttributes(HANDLE HidDeviceObject, PHIDD_ATTRIBUTES Attributes) {
    auto f = lookup_file(HidDeviceObject);
    if (!f) return FALSE;
    if (Attributes == nullptr) {
        f->fail(ERROR_INVALID_PARAMETER, "HidD_GetAttributes: null record");
        return FALSE;
    }
    Attributes->Size = sizeof(HIDD_ATTRIBUTES);
    Attributes->VendorID = f->iface().info->vendor_id;
    Attributes->ProductID = f->iface().info->product_id;
    Attributes->VersionNumber = f->iface().info->release;
    return TRUE;
}

// Each call builds a new object from the collection, which the caller frees with
// HidD_FreePreparsedData.
BOOLEAN HidD_GetPreparsedData(HANDLE HidDeviceObject, PHIDP_PREPARSED_DATA* PreparsedData) {
    auto f = lookup_file(HidDeviceObject);
    if (!f) return FALSE;
    if (PreparsedData == nullptr) {
        f->fail(ERROR_INVALID_PARAMETER, "HidD_GetPreparsedData: null pointer");
        return FALSE;
    }
    *PreparsedData = hid::make_preparsed_data(f->top());
    return TRUE;
}

BOOLEAN HidD_FreePreparsedData(PHIDP_PREPARSED_DATA PreparsedData) {
    if (PreparsedData == nullptr) return FALSE;
    hid::free_preparsed_data(PreparsedData);
    return TRUE;
}

BOOLEAN HidD_SetFeature(HANDLE h, PVOID ReportBuffer, ULONG ReportBufferLength) {
    auto f = lookup_file(h);
    if (!f) return FALSE;
    return f->report_call("HIDIOCSFEATURE", ReportKind::kFeature, false,
                          static_cast<std::uint8_t*>(ReportBuffer), ReportBufferLength, nullptr,
                          [&](std::uint8_t* b, std::size_t n) {
                              return f->conn()->set_feature(b, n);
                          });
}

BOOLEAN HidD_GetFeature(HANDLE h, PVOID ReportBuffer, ULONG ReportBufferLength) {
    auto f = lookup_file(h);
    if (!f) return FALSE;
    return f->report_call("HIDIOCGFEATURE", ReportKind::kFeature, false,
                          static_cast<std::uint8_t*>(ReportBuffer), ReportBufferLength, nullptr,
                          [&](std::uint8_t* b, std::size_t n) {
                              // Bytes after the report id are zeroed, so a short answer leaves no
                              // stale caller data in the report.
                              std::memset(b + 1, 0, n - 1);
                              return f->conn()->get_feature(b, n);
                          });
}

BOOLEAN HidD_SetOutputReport(HANDLE h, PVOID ReportBuffer, ULONG ReportBufferLength) {
    auto f = lookup_file(h);
    if (!f) return FALSE;
    return f->report_call("HIDIOCSOUTPUT", ReportKind::kOutput, true,
                          static_cast<std::uint8_t*>(ReportBuffer), ReportBufferLength, nullptr,
                          [&](std::uint8_t* b, std::size_t n) {
                              return f->conn()->set_output_report(b, n);
                          });
}

BOOLEAN HidD_GetInputReport(HANDLE h, PVOID ReportBuffer, ULONG ReportBufferLength) {
    auto f = lookup_file(h);
    if (!f) return FALSE;
    return f->report_call("HIDIOCGINPUT", ReportKind::kInput, false,
                          static_cast<std::uint8_t*>(ReportBuffer), ReportBufferLength, nullptr,
                          [&](std::uint8_t* b, std::size_t n) {
                              std::memset(b + 1, 0, n - 1);
                              return f->conn()->get_input_report(b, n);
                          });
}

BOOLEAN HidD_GetProductString(HANDLE h, PVOID Buffer, ULONG BufferLength) {
    auto f = lookup_file(h);
    return f ? copy_string(h, f->iface().info->product, Buffer, BufferLength) : FALSE;
}

BOOLEAN HidD_GetSerialNumberString(HANDLE h, PVOID Buffer, ULONG BufferLength) {
    auto f = lookup_file(h);
    return f ? copy_string(h, f->iface().info->serial, Buffer, BufferLength) : FALSE;
}

namespace hid {

// A null handle asks for the thread error, which is where CreateFileW records its failures.
std::string LastErrorText(HANDLE handle) {
    if (handle == nullptr) return thread_error();
    auto f = Win32LookupHandleAs<HidFile>(handle);
    return f ? f->error_text(false) : "invalid handle";
}

// Read failures and unplug text are kept apart from error_, so a later report call does not
// overwrite them.
std::string LastReadErrorText(HANDLE handle) {
    auto f = Win32LookupHandleAs<HidFile>(handle);
    return f ? f->error_text(true) : "invalid handle";
}

}  // namespace hid
