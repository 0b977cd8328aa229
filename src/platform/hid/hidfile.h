// Opening HID device interfaces and overlapped I/O on them: CreateFileW, ReadFile, WriteFile,
// GetOverlappedResult, CancelIo(Ex). Only device interface paths (hidsdi.h, device_path.h) can
// be opened here; other paths fail with ERROR_FILE_NOT_FOUND.
//
// Reads return one input report of the handle's collection, always InputReportByteLength bytes
// with the report id in byte 0 (0 for devices without report ids); input reports are queued per
// handle from the moment it is opened (the newest 32 are kept). Writes send one output report
// over the interrupt pipe; the buffer holds the report id byte and the whole report.
//
// With an OVERLAPPED record a read that cannot complete at once returns FALSE with
// ERROR_IO_PENDING; when it ends (data, cancel, disconnect, close) its hEvent is set and
// GetOverlappedResult gives the outcome. The record and buffer must stay valid until then.
// CancelIo cancels the calling thread's transfers on the handle and returns only after they have
// ended: the buffer is never written after CancelIo returns. CloseHandle ends every transfer and
// waits for the threads still inside ReadFile/WriteFile on the handle to leave.
// A handle whose device was unplugged fails every later call with ERROR_DEVICE_NOT_CONNECTED.
#pragma once

#include "platform/win32/handle.h"
#include "platform/win32/wintypes.h"

#ifndef GENERIC_READ
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#endif
#ifndef FILE_SHARE_READ
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#endif
#ifndef OPEN_EXISTING
#define OPEN_EXISTING 3u
#endif
#ifndef FILE_FLAG_OVERLAPPED
#define FILE_FLAG_OVERLAPPED 0x40000000u
#endif
#ifndef FILE_ATTRIBUTE_NORMAL
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#endif

// Opens a device interface. Access 0 only checks that the interface is present (attributes and
// preparsed data still work); GENERIC_READ/GENERIC_WRITE open the device for I/O. Share modes
// are accepted and not enforced (hidraw has none). Creation must be OPEN_EXISTING.
HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
// Without an OVERLAPPED record a read blocks until a report arrives or the handle fails.
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
              LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped);
// Writes complete before WriteFile returns (hEvent is set and TRUE returned).
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
               LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
BOOL GetOverlappedResult(HANDLE hFile, LPOVERLAPPED lpOverlapped,
                         LPDWORD lpNumberOfBytesTransferred, BOOL bWait);
BOOL CancelIo(HANDLE hFile);
// Cancels one transfer (or every transfer of the handle for a null record), from any thread.
BOOL CancelIoEx(HANDLE hFile, LPOVERLAPPED lpOverlapped);
