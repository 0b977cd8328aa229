/*
 * Builds the 64-byte command reports of one device connection and runs their exchanges. The
 * builders put id 4, command, length, offset and data into a report, add the 16-bit sum in bytes
 * 1-2, and pass it through RunChunked or SingleReport. Those two take the command or light lock
 * and call Exchange1, which hands the report to Transact, TransactQuiet or TransactNoReply. Each
 * of the three picks the cable or receiver channel by the CRC mode and holds m_csTransact from its
 * write to its last read. In CRC mode they overwrite the sum with the CRC just before writing, and
 * the builders then test the status byte at offset 7 of the reply.
 */
#include "device_io/HidTransport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "device_io/JsonFileHelper.h"
#include "platform/win32/trace.h"

namespace {

constexpr DWORD kSumTimeoutMs = 1000;
constexpr DWORD kCrcTimeoutMs = 500;
// Used by Transact in CRC mode for command 0x15 only. Other CRC-mode commands get kCrcTimeoutMs
// and sum-mode ones kSumTimeoutMs, per read and per write.
constexpr DWORD kCrcMacroTimeoutMs = 2000;
// In CRC mode a reply with this echo makes Transact write the same report again, at most twice, so
// three writes in all.
constexpr BYTE kEchoSendAgain = 0x50;
// Transact's budget of reads whose echo does not match. Reads answered with a resend request do
// not count toward it.
constexpr int kMaxReads = 3;
constexpr int kMaxWrites = 3;
constexpr int kMaxQuietReads = 2;
// 56: the reply bytes from offset 8 to the end of the report.
constexpr int kMaxReplyData = kCommandReportLength - 8;

// Replies whose check value the host does not test.
bool UncheckedReply(BYTE echo)
{
    // Transact skips the CRC test for these echoes. 0xAA is the link check, so CheckLinkAA's reply
    // is never CRC-tested.
    return echo == 0xAA || echo == 0x1A || echo == 0x35;
}

// Only the low 16 bits of the sum are kept. Example: byte 3 = 0x01 and byte 4 = 0xFF give 0x100,
// so byte 1 = 0x00 and byte 2 = 0x01. The builders always put it; in CRC mode the exchange
// overwrites it.
void PutSum(BYTE* report)
{
    DWORD sum = 0;
    for (int i = 3; i < kCommandReportLength; ++i)
        sum += report[i];
    report[1] = static_cast<BYTE>(sum);
    report[2] = static_cast<BYTE>(sum >> 8);
}

// The request at the start of a zeroed command report; a longer request is cut to the report.
void FillReport(BYTE* report, const BYTE* request, int requestLength)
{
    // A null request or a length of 0 or less leaves the report all zeros.
    if (request && requestLength > 0)
        std::memcpy(report, request, static_cast<size_t>(std::min(requestLength, kCommandReportLength)));
}

// Bytes 1-2: the CRC-16/MODBUS of bytes 3-31, low byte first.
void PutCrc(BYTE* report)
{
    // 29 bytes cover offsets 3 to 31. A 24-byte chunk's data, bytes 8-31, falls wholly inside this
    // span, while bytes 32-63 never enter the check.
    const USHORT check = Crc16Modbus(report + 3, 29);
    report[1] = static_cast<BYTE>(check);
    report[2] = static_cast<BYTE>(check >> 8);
}

bool CrcMatches(const BYTE* report)
{
    // Recomputes over the reply's bytes 3-31 and needs both stored bytes to match, low byte in
    // byte 1.
    const USHORT crc = Crc16Modbus(report + 3, 29);
    return report[1] == static_cast<BYTE>(crc) && report[2] == static_cast<BYTE>(crc >> 8);
}

// Two trace lines of 32 bytes each: groups of four, three spaces after the first three groups.
void TraceReport(const wchar_t* title, const BYTE* r)
{
    // Two formatted lines per report: only when someone reads them.
    if (!trace::Listening())
        return;
    DebugOutput(title);
    for (int half = 0; half < 2; ++half) {
        const BYTE* b = r + half * 32;
        wchar_t line[160];
        std::swprintf(line, sizeof line / sizeof line[0],
                      L"%02x %02x %02x %02x   %02x %02x %02x %02x   %02x %02x %02x %02x   %02x %02x %02x %02x  "
                      L"%02x %02x %02x %02x  %02x %02x %02x %02x  %02x %02x %02x %02x  %02x %02x %02x %02x",
                      b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                      b[14], b[15], b[16], b[17], b[18], b[19], b[20], b[21], b[22], b[23], b[24], b[25], b[26],
                      b[27], b[28], b[29], b[30], b[31]);
        DebugOutput(line);
    }
}

// RAII for the critical sections.
class Locked {
public:
    // A null section makes the guard do nothing; this is how a ChunkPlan without a lock runs.
    explicit Locked(CRITICAL_SECTION* section) : m_section(section)
    {
        if (m_section)
            EnterCriticalSection(m_section);
    }
    ~Locked()
    {
        if (m_section)
            LeaveCriticalSection(m_section);
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    CRITICAL_SECTION* m_section;
};

// Sets the busy flag for the length of one exchange.
class BusyScope {
public:
    // The flag is a plain 1 or 0, not a count of running exchanges.
    explicit BusyScope(std::atomic<BYTE>& flag) : m_flag(flag) { m_flag = 1; }
    ~BusyScope() { m_flag = 0; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    std::atomic<BYTE>& m_flag;
};

}  // namespace

// The bitwise form of the reflected CRC. A length of 0 returns the initial 0xFFFF.
USHORT Crc16Modbus(const BYTE* bytes, int length)
{
    USHORT crc = 0xFFFF;
    for (int i = 0; i < length; ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            // Comparing the CRC's low bit with the byte's bit, taken from bit 0 upward, equals
            // XORing the byte in first. Example: crc 0xFFFF, byte 0x00, bit 0: differ is true, and
            // crc becomes 0x7FFF ^ 0xA001 = 0xDFFE.
            const bool differ = ((crc ^ (bytes[i] >> bit)) & 1) != 0;
            crc = static_cast<USHORT>(crc >> 1);
            if (differ)
                crc ^= 0xA001;
        }
    }
    return crc;
}

CHidTransport::CHidTransport()
    : m_nBlockLength(kMaxBlockLength), m_bBusy(0), m_bOpen(FALSE), m_bLightHold(FALSE), m_bCrcMode(FALSE),
      m_nChunkSize(24)
{
    // The sections must exist before any exchange or builder runs, as every exchange enters at
    // least m_csTransact.
    InitializeCriticalSection(&m_csTransact);
    InitializeCriticalSection(&m_csOpen);
    InitializeCriticalSection(&m_csCommand);
    InitializeCriticalSection(&m_csLight);
}

CHidTransport::~CHidTransport()
{
    // Cleared first, so an exchange starting from now on returns kCmdNoReply before it touches a
    // channel.
    m_bOpen = FALSE;
    // The channels close (ending any blocked read) before the locks go.
    m_channelB.Close();
    m_channelA.Close();
    DeleteCriticalSection(&m_csLight);
    DeleteCriticalSection(&m_csCommand);
    DeleteCriticalSection(&m_csOpen);
    DeleteCriticalSection(&m_csTransact);
}

void CHidTransport::SetProtocolMode(int mode)
{
    if (mode == 2) {
        m_bCrcMode = TRUE;
        m_nChunkSize = 24;
    } else {
        m_bCrcMode = FALSE;
        m_nChunkSize = 56;
    }
}

BOOL CHidTransport::SetMaxLength(USHORT length)
{
    if (length > kMaxBlockLength)
        return FALSE;
    m_nBlockLength = length;
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Exchanges

int CHidTransport::Transact(const BYTE* request, int requestLength, BYTE* reply, int replyLength, int* byteCount)
{
    // Raised before the open test and kept while this call waits for the transaction lock. Light
    // chunks meeting it are dropped for the whole call.
    BusyScope busy(m_bBusy);
    if (byteCount)
        *byteCount = 0;
    if (!m_bOpen)
        return kCmdNoReply;
    BYTE report[kCommandReportLength] = {};
    FillReport(report, request, requestLength);
    TraceReport(L"命令", report);

    // The mode is read once, so one exchange keeps one channel and one check scheme even if
    // another thread switches the mode meanwhile.
    const bool crc = m_bCrcMode;
    CHidDevice& channel = crc ? m_channelB : m_channelA;
    // Example: in CRC mode command 0x15 waits up to 2000 ms per read and write, command 0x03 500
    // ms; in sum mode every command waits 1000 ms.
    const DWORD timeout = crc ? (report[3] == 0x15 ? kCrcMacroTimeoutMs : kCrcTimeoutMs) : kSumTimeoutMs;
    BYTE answer[kCommandReportLength] = {};
    DWORD count = 0;
    int result;
    {
        // Held from the write to the last read, so no other exchange takes this one's reply.
        Locked transaction(&m_csTransact);
        // Inside the lock, so no other exchange's write can slip into the pause.
        WaitQuietLocked();
        if (crc)
            PutCrc(report);
        int resendRequests = 0;
        int mismatches = 0;
        bool write = true;
        for (;;) {
            if (write) {
                DWORD written = 0;
                // A failed write returns at once: reply is left untouched and byteCount stays 0.
                if (!channel.Write(report, kCommandReportLength, &written, timeout))
                    return kCmdWriteFailed;
                write = false;
            }
            // A read that brings nothing must not leave an earlier reply to be judged again.
            std::memset(answer, 0, sizeof answer);
            count = 0;
            const bool got = channel.Read(answer, kCommandReportLength, &count, timeout) && count > 0;
            result = got ? kCmdSuccess : kCmdNoReply;
            // The result is only marked here; a bad-CRC reply with the right echo still ends the
            // loop, below, as kCmdCheckFailed.
            if (got && crc && !UncheckedReply(answer[3]) && !CrcMatches(answer))
                result = kCmdCheckFailed;
            // The increment comes before the test. The first and second 0x50 replies resend; the
            // third falls through to the echo test and counts as a mismatch.
            if (got && crc && answer[3] == kEchoSendAgain && ++resendRequests < kMaxWrites) {
                write = true;
                continue;
            }
            // The echo is the command byte at offset 3; matching it ends the loop with whatever
            // result the check left.
            if (got && answer[3] == report[3])
                break;
            // No report, or a reply to something else: read again while the limit allows.
            if (++mismatches < kMaxReads)
                continue;
            // Never hand a reply to another command over as this command's answer.
            if (result == kCmdSuccess)
                result = kCmdNoReply;
            break;
        }
    }
    // The last read is copied out whatever the result, all zeros when it brought nothing.
    if (reply && replyLength > 0)
        std::memcpy(reply, answer, static_cast<size_t>(std::min(replyLength, kCommandReportLength)));
    if (byteCount)
        *byteCount = static_cast<int>(count);
    TraceReport(L"返回", answer);
    return result;
}

// The caller holds m_csTransact, which guards m_quietUntilNs. The sleep runs under it, so other
// exchanges queue behind the same pause.
void CHidTransport::WaitQuietLocked()
{
    // Straight on the clock, not Sleep: a pause of 1 ms must not be rounded up to a tick.
    Win32Clock& clock = Win32GetClock();
    if (clock.NowNs() < m_quietUntilNs)
        clock.SleepUntilNs(m_quietUntilNs);
}

int CHidTransport::TransactNoReply(const BYTE* request, int requestLength, BYTE* reply, int replyLength,
                                   int* byteCount)
{
    BusyScope busy(m_bBusy);
    if (byteCount)
        *byteCount = 0;
    // Nothing is received here: byteCount stays 0, and reply is only read, to trace what the
    // caller passed.
    if (!m_bOpen)
        return kCmdNoReply;
    BYTE report[kCommandReportLength] = {};
    FillReport(report, request, requestLength);
    TraceReport(L"命令", report);
    const bool crc = m_bCrcMode;
    {
        Locked transaction(&m_csTransact);
        WaitQuietLocked();
        if (crc)
            PutCrc(report);
        DWORD written = 0;
        // Taken before the write, so a write that lasts 1 ms or longer leaves no pause behind.
        const std::int64_t sent = Win32GetClock().NowNs();
        if (!(crc ? m_channelB : m_channelA).Write(report, kCommandReportLength, &written,
                                                    crc ? kCrcTimeoutMs : kSumTimeoutMs))
            return kCmdWriteFailed;
        // The device gets 1 ms per report, counted from the write: a link slower than that paces
        // the reports itself, and a tick-rounded sleep would make each one take 16 ms.
        m_quietUntilNs = sent + 1'000'000;
    }
    BYTE shown[kCommandReportLength] = {};
    if (reply && replyLength > 0)
        std::memcpy(shown, reply, static_cast<size_t>(std::min(replyLength, kCommandReportLength)));
    TraceReport(L"返回", shown);
    return kCmdSuccess;
}

int CHidTransport::TransactQuiet(const BYTE* request, int requestLength, BYTE* reply, int replyLength,
                                 int* byteCount)
{
    BusyScope busy(m_bBusy);
    if (byteCount)
        *byteCount = 0;
    if (!m_bOpen)
        return kCmdNoReply;
    BYTE report[kCommandReportLength] = {};
    FillReport(report, request, requestLength);
    const bool crc = m_bCrcMode;
    CHidDevice& channel = crc ? m_channelB : m_channelA;
    const DWORD timeout = crc ? kCrcTimeoutMs : kSumTimeoutMs;
    BYTE answer[kCommandReportLength] = {};
    DWORD count = 0;
    int result = kCmdNoReply;
    {
        Locked transaction(&m_csTransact);
        WaitQuietLocked();
        if (crc)
            PutCrc(report);
        DWORD written = 0;
        if (!channel.Write(report, kCommandReportLength, &written, timeout))
            return kCmdWriteFailed;
        // The reads are counted from 1, so the loop makes at most kMaxQuietReads (two) reads.
        for (int reads = 1;; ++reads) {
            std::memset(answer, 0, sizeof answer);
            count = 0;
            const bool got = channel.Read(answer, kCommandReportLength, &count, timeout) && count > 0;
            result = got ? kCmdSuccess : kCmdNoReply;
            // A 0xAA reply is not CRC-tested here, matching UncheckedReply's treatment in
            // Transact.
            if (got && crc && answer[3] != 0xAA && !CrcMatches(answer))
                result = kCmdCheckFailed;
            if (got && answer[3] == report[3])
                break;
            // A link-check echo to any other command ends at once as kCmdCheckFailed, without the
            // second read.
            if (got && crc && answer[3] == 0xAA) {
                result = kCmdCheckFailed;
                break;
            }
            if (reads < kMaxQuietReads)
                continue;
            // After two reads without the echo, a good-CRC reply to another command becomes
            // kCmdNoReply; a kCmdCheckFailed result stays.
            if (got && result == kCmdSuccess)
                result = kCmdNoReply;
            break;
        }
    }
    if (reply && replyLength > 0)
        std::memcpy(reply, answer, static_cast<size_t>(std::min(replyLength, kCommandReportLength)));
    if (byteCount)
        *byteCount = static_cast<int>(count);
    return result;
}

// Always passes the full 64 bytes each way; the byte count is dropped.
int CHidTransport::Exchange1(Exchange kind, const BYTE* request, BYTE* reply)
{
    int count = 0;
    switch (kind) {
    case Exchange::Quiet:
        return TransactQuiet(request, kCommandReportLength, reply, kCommandReportLength, &count);
    case Exchange::NoReply:
        return TransactNoReply(request, kCommandReportLength, reply, kCommandReportLength, &count);
    case Exchange::Normal:
        break;
    }
    return Transact(request, kCommandReportLength, reply, kCommandReportLength, &count);
}

// ---------------------------------------------------------------------------------------------
// Builders

int CHidTransport::RunChunked(const ChunkPlan& plan)
{
    // Negative sizes or a chunk of 0 or less send nothing. A total of 0 succeeds without sending.
    if (plan.total < 0 || plan.base < 0 || plan.chunk <= 0)
        return kCmdOutOfRange;
    if (plan.total == 0)
        return kCmdSuccess;
    // Every chunk's offset must fit its field; a wrapped offset would write somewhere else.
    const std::int64_t lastChunk = static_cast<std::int64_t>((plan.total - 1) / plan.chunk) * plan.chunk;
    // Example: total 100, chunk 24, base 0xFFF0. The last chunk starts at 96, and 0xFFF0 + 96 =
    // 0x10050 exceeds 0xFFFF, so nothing is sent.
    const std::int64_t limit = plan.offset24 ? 0xFFFFFF : 0xFFFF;
    if (plan.base + lastChunk > limit)
        return kCmdOutOfRange;

    // One request for the whole call: a shorter last chunk keeps the previous chunk's bytes
    // behind its own, and they count in the sum, as the devices expect.
    CommandReport request = {};
    CommandReport reply;
    request[0] = kCommandReportId;
    request[3] = plan.command;
    // Stays 0 with 16-bit offsets. With 24-bit offsets it carries the offset's third byte, and is
    // set anew for each chunk.
    request[7] = 0;
    for (int p = 0; p < plan.total; p += plan.chunk) {
        // Example: total 100, chunk 24 gives lengths 24, 24, 24, 24 and 4, at positions 0, 24, 48,
        // 72 and 96.
        const int length = p + plan.chunk < plan.total ? plan.chunk : plan.total - p;
        const std::int64_t offset = plan.base + p;
        request[4] = static_cast<BYTE>(length);
        request[5] = static_cast<BYTE>(offset);
        request[6] = static_cast<BYTE>(offset >> 8);
        if (plan.offset24)
            request[7] = static_cast<BYTE>(offset >> 16);
        if (plan.source)
            std::memcpy(request + 8, plan.source + p, static_cast<size_t>(length));
        PutSum(request);
        // Tested per chunk just before sending. A skipped chunk is not retried, and the loop goes
        // on with the next offset.
        if (plan.dropWhileBusy && m_bBusy) {
            DebugOutput(L"放弃灯光数据");
            if (plan.dropped)
                ++*plan.dropped;
            continue;
        }
        std::memset(reply, 0, sizeof reply);
        int result;
        {
            // Taken per chunk, so other commands can run between two chunks of this run. It is
            // entered before the transaction lock, in the order the header sets.
            Locked lock(plan.lock);
            result = Exchange1(plan.exchange, request, reply);
        }
        if (result != kCmdSuccess)
            return result;
        // A no-reply exchange never writes the reply, which stays zeroed, so its status is not
        // tested.
        if (plan.exchange != Exchange::NoReply) {
            if (reply[7] == 0xFF)
                return kCmdStatusFF;
            if (reply[7] == 0xFE)
                return kCmdStatusFE;
        }
        // Only after a good chunk. When a later chunk fails, the sink keeps the chunks already
        // read.
        if (plan.sink)
            std::memcpy(plan.sink + p, reply + 8, static_cast<size_t>(length));
        // The offset is base plus position, so the wait follows only the first chunk of a run that
        // starts at 0.
        if (plan.waitAfterOffsetZeroMs && offset == 0)
            Sleep(plan.waitAfterOffsetZeroMs);
    }
    return kCmdSuccess;
}

int CHidTransport::SingleReport(BYTE command, BYTE lengthByte, USHORT argument, BYTE* reply)
{
    CommandReport request = {};
    request[0] = kCommandReportId;
    request[3] = command;
    // ReadReplyData puts the count of reply bytes it wants here; byte 7 stays 0 and no data is
    // sent.
    request[4] = lengthByte;
    request[5] = static_cast<BYTE>(argument);
    request[6] = static_cast<BYTE>(argument >> 8);
    PutSum(request);
    // Zeroed so that a write failure, which leaves the reply untouched, hands back zeros.
    std::memset(reply, 0, kCommandReportLength);
    int result;
    {
        Locked lock(&m_csCommand);
        result = Exchange1(Exchange::Normal, request, reply);
    }
    if (result != kCmdSuccess)
        return result;
    if (reply[7] == 0xFF)
        return kCmdStatusFF;
    if (reply[7] == 0xFE)
        return kCmdStatusFE;
    return kCmdSuccess;
}

int CHidTransport::ReadReplyData(BYTE command, BYTE* out, int count, USHORT argument)
{
    // The data of one reply is at most 56 bytes; a larger count cannot be served.
    if (count < 0 || count > kMaxReplyData)
        return kCmdOutOfRange;
    BYTE reply[kCommandReportLength];
    const int result = SingleReport(command, static_cast<BYTE>(count), argument, reply);
    // out changes only on success, even when a status byte made the exchange fail.
    if (result == kCmdSuccess && out && count > 0)
        std::memcpy(out, reply + 8, static_cast<size_t>(count));
    return result;
}

int CHidTransport::SendCommand01()
{
    BYTE reply[kCommandReportLength];
    return SingleReport(0x01, 0, 0, reply);
}

int CHidTransport::SendCommand02(int)
{
    // Pauses 10 ms before the command; the argument is not used.
    Sleep(10);
    BYTE reply[kCommandReportLength];
    return SingleReport(0x02, 0, 0, reply);
}

int CHidTransport::SendCommand1C()
{
    BYTE reply[kCommandReportLength];
    return SingleReport(0x1C, 0, 0, reply);
}

int CHidTransport::ReadStatus1A(BYTE* out, int count, USHORT argument)
{
    return ReadReplyData(0x1A, out, count, argument);
}

int CHidTransport::ReadBlockC0(BYTE* out, int count, USHORT argument)
{
    return ReadReplyData(0xC0, out, count, argument);
}

BOOL CHidTransport::CheckLinkAA()
{
    // Sum mode sends nothing and reports the link up.
    if (!m_bCrcMode)
        return TRUE;
    BYTE reply[kCommandReportLength];
    // Up only when the exchange succeeds and the first data byte is 0xFF.
    return SingleReport(0xAA, 0, 0, reply) == kCmdSuccess && reply[8] == 0xFF;
}

int CHidTransport::ReadBlock03(BYTE* out34)
{
    BYTE block[34] = {};
    // Read into a local block, so out34 changes only on success. 34 bytes take two chunks at 24
    // (24 + 10) or one at 56.
    const int result = RunChunked({0x03, nullptr, block, 34, 0, false, m_nChunkSize, &m_csCommand,
                                   Exchange::Normal, false, 0});
    if (result == kCmdSuccess && out34)
        std::memcpy(out34, block, sizeof block);
    return result;
}

int CHidTransport::ReadRegion05(BYTE* out, int length, int start)
{
    return RunChunked({0x05, nullptr, out, length, start, false, m_nChunkSize, &m_csCommand, Exchange::Normal,
                       false, 0});
}

int CHidTransport::ReadRegion35(BYTE* out, int length, int start)
{
    return RunChunked({0x35, nullptr, out, length, start, false, m_nChunkSize, &m_csCommand, Exchange::Normal,
                       false, 0});
}

int CHidTransport::WriteBlock06(const BYTE* data, int length, int start)
{
    return RunChunked({0x06, data, nullptr, length, start, false, m_nChunkSize, &m_csCommand, Exchange::Normal,
                       false, 0});
}

int CHidTransport::WriteBlock36(const BYTE* data, int length, int start)
{
    return RunChunked({0x36, data, nullptr, length, start, false, m_nChunkSize, &m_csCommand, Exchange::Normal,
                       false, 0});
}

int CHidTransport::ReadBuffer07(BYTE* out)
{
    return RunChunked({0x07, nullptr, out, m_nBlockLength, 0, false, m_nChunkSize, &m_csCommand,
                       Exchange::Normal, false, 0});
}

int CHidTransport::ReadBuffer1B(BYTE* out)
{
    // A third of the block length, rounded down: 512 gives 170 bytes.
    return RunChunked({0x1B, nullptr, out, m_nBlockLength / 3, 0, false, m_nChunkSize, &m_csCommand,
                       Exchange::Normal, false, 0});
}

int CHidTransport::WriteBlock09(const BYTE* data, int blockIndex)
{
    // Only block 0 is accepted, so the offset is always 0.
    if (blockIndex != 0)
        return kCmdOutOfRange;
    return RunChunked({0x09, data, nullptr, m_nBlockLength, std::int64_t{blockIndex} * 512, false, m_nChunkSize,
                       &m_csCommand, Exchange::Normal, false, 0});
}

int CHidTransport::WriteBlock27(const BYTE* data, int blockIndex)
{
    if (blockIndex != 0)
        return kCmdOutOfRange;
    return RunChunked({0x27, data, nullptr, m_nBlockLength, std::int64_t{blockIndex} * 512, false, m_nChunkSize,
                       &m_csCommand, Exchange::Normal, false, 0});
}

int CHidTransport::WriteBlock15(const BYTE* data, int length)
{
    return RunChunked({0x15, data, nullptr, length, 0, false, m_nChunkSize, &m_csCommand, Exchange::Normal,
                       false, 0});
}

int CHidTransport::WriteBlock17(const BYTE* data, int length)
{
    // The chunk is fixed at 56 whatever the protocol mode.
    return RunChunked({0x17, data, nullptr, length, 0, false, 56, &m_csCommand, Exchange::Normal, false, 0});
}

int CHidTransport::ReadRegion0A(BYTE* out, int length, int base, int stride)
{
    // The product is formed in 64 bits, so RunChunked's range test sees it unwrapped. Example:
    // base 3000, stride 30 gives 90000, above 0xFFFF, so nothing is sent.
    return RunChunked({0x0A, nullptr, out, length, std::int64_t{base} * stride, false, m_nChunkSize,
                       &m_csCommand, Exchange::Normal, false, 0});
}

int CHidTransport::WriteBlock0B(const BYTE* data, int length, int base, int stride)
{
    // Takes the light lock, so it is serialized with the light stream rather than with other
    // commands.
    return RunChunked({0x0B, data, nullptr, length, std::int64_t{base} * stride, false, m_nChunkSize, &m_csLight,
                       Exchange::Normal, false, 0});
}

int CHidTransport::StreamLightData12(const BYTE* data, int length, int* dropped)
{
    // Zeroed here because RunChunked only increments it.
    if (dropped)
        *dropped = 0;
    return RunChunked(
        {0x12, data, nullptr, length, 0, false, m_nChunkSize, &m_csLight, Exchange::Quiet, true, 0, dropped});
}

int CHidTransport::WriteBlock31(const BYTE* data, int length, int start, int waitUnits)
{
    // Example: 2 units give a 1400 ms wait after the chunk at offset 0.
    const DWORD wait = waitUnits > 0 ? static_cast<DWORD>(waitUnits) * 700u : 0u;
    // 24-bit offsets, and no replies are read, so no chunk's status is tested.
    return RunChunked({0x31, data, nullptr, length, start, true, 56, &m_csCommand, Exchange::NoReply, false, wait});
}

int CHidTransport::WriteBlock37(const BYTE* data, int length)
{
    // The run starts at offset 0, so the 500 ms wait always follows its first chunk.
    return RunChunked({0x37, data, nullptr, length, 0, true, 56, &m_csCommand, Exchange::Normal, false, 500});
}
