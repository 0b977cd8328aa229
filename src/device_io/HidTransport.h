// The command channel of one device connection: 64-byte command reports (report id 4) over the
// cable interface with a 16-bit sum, or over the 2.4 GHz receiver with CRC-16/MODBUS; the
// replies' echo, check value and status; and one builder per command byte.
//
// Any thread may run an exchange. Lock order: the command or light lock first, then the
// transaction lock, which an exchange holds from its write to its last read.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "device_io/HidDevice.h"
#include "platform/win32/win32.h"

// Command results.
inline constexpr int kCmdSuccess = 1;
// Channels not open, no reply, or only replies to other commands.
inline constexpr int kCmdNoReply = 0;
inline constexpr int kCmdWriteFailed = -1;
// CRC mode: the reply's check value is wrong (also a link-check reply to a light-data chunk).
inline constexpr int kCmdCheckFailed = -101;
inline constexpr int kCmdStatusFF = -102;
inline constexpr int kCmdStatusFE = -103;
// Block index, offset, length or count that does not fit the command; nothing is sent.
inline constexpr int kCmdOutOfRange = -201;

inline constexpr int kCommandReportLength = 64;
// One request or reply report: id 4, command, chunk length, offset, data and the check value.
using CommandReport = BYTE[kCommandReportLength];
inline constexpr BYTE kCommandReportId = 4;
inline constexpr USHORT kMaxBlockLength = 512;

// CRC-16/MODBUS: initial 0xFFFF, reflected polynomial 0xA001, no final XOR.
USHORT Crc16Modbus(const BYTE* bytes, int length);

class CHidTransport {
public:
    CHidTransport();
    ~CHidTransport();
    CHidTransport(const CHidTransport&) = delete;
    CHidTransport& operator=(const CHidTransport&) = delete;

    // 2: CRC mode on the receiver channel, 24-byte chunks; anything else: sum mode on the
    // cable channel, 56-byte chunks.
    void SetProtocolMode(int mode);
    // The block length of commands 0x07, 0x09, 0x1B and 0x27; above 512 is refused (FALSE).
    BOOL SetMaxLength(USHORT length);
    BOOL IsOpen() const { return m_bOpen; }

    // One request and its checked reply. The request is padded or cut to 64 bytes; at most
    // replyLength (<= 64) bytes of the reply are copied out. Returns a command result.
    int Transact(const BYTE* request, int requestLength, BYTE* reply, int replyLength, int* byteCount);
    // The request only (screen upload).
    int TransactNoReply(const BYTE* request, int requestLength, BYTE* reply, int replyLength, int* byteCount);
    // As Transact without trace lines and resends, at most two reads (light frames).
    int TransactQuiet(const BYTE* request, int requestLength, BYTE* reply, int replyLength, int* byteCount);

    // Command builders; each returns a command result unless stated.
    int SendCommand01();
    int SendCommand02(int unused);
    int SendCommand1C();
    int ReadBlock03(BYTE* out34);
    int ReadRegion05(BYTE* out, int length, int start);
    int ReadRegion35(BYTE* out, int length, int start);
    int WriteBlock06(const BYTE* data, int length, int start);
    int WriteBlock36(const BYTE* data, int length, int start);
    int ReadBuffer07(BYTE* out);
    int ReadBuffer1B(BYTE* out);
    int WriteBlock09(const BYTE* data, int blockIndex);
    int WriteBlock27(const BYTE* data, int blockIndex);
    int WriteBlock15(const BYTE* data, int length);
    int WriteBlock17(const BYTE* data, int length);
    int ReadRegion0A(BYTE* out, int length, int base, int stride);
    int WriteBlock0B(const BYTE* data, int length, int base, int stride);
    // Chunks that meet another exchange are left out, and the stream still succeeds; `dropped`
    // counts them for a caller that must send the frame again.
    int StreamLightData12(const BYTE* data, int length, int* dropped = nullptr);
    int WriteBlock31(const BYTE* data, int length, int start, int waitUnits);
    int WriteBlock37(const BYTE* data, int length);
    // count reply data bytes (at most 56) into out, on success only.
    int ReadStatus1A(BYTE* out, int count, USHORT argument);
    int ReadBlockC0(BYTE* out, int count, USHORT argument);
    // The receiver's link to the device is up; always TRUE in sum mode, nothing sent.
    BOOL CheckLinkAA();

    // Members, in the order other code knows them.
    USHORT m_nBlockLength;
    // Set while an exchange runs; light frames are dropped meanwhile. Not a lock.
    std::atomic<BYTE> m_bBusy;
    // Flags that other threads read and set: atomic, assignable and readable as BOOL.
    std::atomic<BOOL> m_bOpen;
    std::atomic<BOOL> m_bLightHold;
    CHidDevice m_channelA;  // cable
    CHidDevice m_channelB;  // receiver
    CRITICAL_SECTION m_csTransact;
    // No exchange starts before this time of the system clock (ns, under m_csTransact): the
    // pause a no-reply write leaves.
    std::int64_t m_quietUntilNs = 0;
    CRITICAL_SECTION m_csOpen;
    CRITICAL_SECTION m_csCommand;
    CRITICAL_SECTION m_csLight;
    std::atomic<BOOL> m_bCrcMode;
    std::atomic<BYTE> m_nChunkSize;

private:
    enum class Exchange { Normal, Quiet, NoReply };
    void WaitQuietLocked();
    struct ChunkPlan {
        BYTE command;
        const BYTE* source;  // writes
        BYTE* sink;          // reads
        int total;
        std::int64_t base;
        bool offset24;
        int chunk;
        CRITICAL_SECTION* lock;  // null: none
        Exchange exchange;
        bool dropWhileBusy;
        DWORD waitAfterOffsetZeroMs;
        int* dropped = nullptr;  // chunks left out while another exchange ran
    };
    int RunChunked(const ChunkPlan& plan);
    int Exchange1(Exchange kind, const BYTE* request, BYTE* reply);
    // One report without data; the reply's status is tested.
    int SingleReport(BYTE command, BYTE lengthByte, USHORT argument, BYTE* reply64);
    int ReadReplyData(BYTE command, BYTE* out, int count, USHORT argument);
};
