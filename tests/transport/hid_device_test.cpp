// The HID channel: enumeration, opening, reads with time-out and abort, decoding.
#include <atomic>
#include <thread>

#include "TransportFixture.h"

using namespace transport_test;

TEST_F(TransportTest, EnumerationListsEveryCollection)
{
    PlugMouse(true, true);
    CHidDevice scan;
    // NextPath returns null before BeginEnumeration, after the last path, and after FreePaths.
    EXPECT_EQ(scan.NextPath(), nullptr);
    ASSERT_TRUE(scan.BeginEnumeration());
    int mine = 0;
    while (LPCWSTR path = scan.NextPath()) {
        const std::wstring text(path);
        // A path belongs to one of the two plugged devices when it contains "#devsim.<id>.".
        for (sim::DeviceId id : {m_cable, m_receiver})
            mine += text.find(L"#devsim." + std::to_wstring(id) + L".") != std::wstring::npos;
    }
    EXPECT_EQ(mine, 10);  // 1 + 4 collections on the cable, 5 on the receiver: past 8, the list grew
    EXPECT_EQ(scan.NextPath(), nullptr);
    scan.FreePaths();
    EXPECT_EQ(scan.NextPath(), nullptr);
}

TEST_F(TransportTest, OpenReadsAttributesCapsAndPathNumbers)
{
    PlugMouse(true, false);
    CHidDevice& channel = m_transport.m_channelA;
    // Interface 1, collection 4 of the cable is the 64-byte vendor collection whose IDs and caps
    // are checked below.
    ASSERT_TRUE(channel.Open(FindPath(m_cable, 1, 4).c_str(), TRUE, TRUE, TRUE, FALSE));
    EXPECT_EQ(channel.m_Attributes.VendorID, 0x36A7);
    EXPECT_EQ(channel.m_Attributes.ProductID, 0xA888);
    EXPECT_EQ(channel.m_Caps.UsagePage, 0xFF1C);
    EXPECT_EQ(channel.m_Caps.Usage, 0x92);
    EXPECT_EQ(channel.m_Caps.InputReportByteLength, 64);
    EXPECT_EQ(channel.m_Caps.OutputReportByteLength, 64);
    EXPECT_EQ(channel.m_nInterfaceNumber, 1u);
    EXPECT_EQ(channel.m_nCollectionNumber, 4u);
    EXPECT_NE(channel.m_pInputReportBuffer, nullptr);
    channel.Close();
    // Close resets both the handle and the input buffer to null.
    EXPECT_EQ(channel.m_hDevice, nullptr);
    EXPECT_EQ(channel.m_pInputReportBuffer, nullptr);

    // Device id 99999 was never plugged, so Open fails and leaves the handle null. A 300-character
    // path is also refused.
    EXPECT_FALSE(channel.Open(L"\\\\?\\hid#vid_36a7&pid_a888&mi_01&col04#devsim.99999.1#{4d1e55b2-f16f-11cf-88cb-001111000030}",
                              TRUE, TRUE, TRUE, FALSE));
    EXPECT_EQ(channel.m_hDevice, nullptr);
    const std::wstring tooLong(300, L'x');
    EXPECT_FALSE(channel.Open(tooLong.c_str(), TRUE, TRUE, TRUE, FALSE));
}

TEST_F(TransportTest, ReadTimesOutWithNothingTransferred)
{
    PlugMouse(true, false);
    CHidDevice& channel = m_transport.m_channelA;
    ASSERT_TRUE(channel.Open(FindPath(m_cable, 1, 3).c_str(), TRUE, TRUE, TRUE, FALSE));
    BYTE buffer[64];
    DWORD count = 77;
    // The 200 ms time-out expires. Read returns false, overwrites the 77 with 0 and clears its
    // busy flag.
    EXPECT_FALSE(channel.Read(buffer, channel.m_Caps.InputReportByteLength, &count, 200));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(channel.m_bReadBusy, 0);
}

TEST_F(TransportTest, CloseEndsABlockedReadAtOnceAndTheNextReadIsUnaffected)
{
    PlugMouse(true, false);
    CHidDevice& channel = m_transport.m_channelA;
    ASSERT_TRUE(channel.Open(FindPath(m_cable, 1, 3).c_str(), TRUE, TRUE, TRUE, FALSE));
    std::atomic<int> result{-1};
    std::thread reader([&] {
        BYTE buffer[64];
        DWORD count = 0;
        result = channel.Read(buffer, 64, &count, INFINITE);
    });
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // Polls for up to 30 s until the reader thread is really inside Read.
    while (!channel.m_bReadBusy && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(channel.m_bReadBusy);
    channel.Close();  // returns only once the reader has left
    EXPECT_EQ(channel.m_bReadBusy, 0);
    reader.join();
    EXPECT_EQ(result, FALSE);

    // After Close, the channel opens again, and a resync request gives a full-length input report
    // whose first byte is 3.
    ASSERT_TRUE(channel.Reopen());
    ASSERT_TRUE(m_cableFw->requestResync());
    BYTE buffer[64] = {};
    DWORD count = 0;
    ASSERT_TRUE(channel.Read(buffer, channel.m_Caps.InputReportByteLength, &count, 10000));
    EXPECT_EQ(count, channel.m_Caps.InputReportByteLength);
    EXPECT_EQ(buffer[0], 3);
}

TEST_F(TransportTest, NotificationDecodesToItsCode)
{
    PlugMouse(true, false);
    CHidDevice& channel = m_transport.m_channelA;
    ASSERT_TRUE(channel.Open(FindPath(m_cable, 1, 3).c_str(), TRUE, TRUE, TRUE, FALSE));
    ASSERT_GE(channel.m_nInputDataLength, 1u);
    ASSERT_TRUE(channel.m_pInputData[0].IsButtonData);
    // Switching the DPI stage makes the cable send a notification, which the read below picks up.
    ASSERT_TRUE(m_cableFw->switchDpiStage(2));
    DWORD count = 0;
    ASSERT_TRUE(channel.Read(channel.m_pInputReportBuffer, channel.m_Caps.InputReportByteLength, &count, 10000));
    // UnpackReport decodes the report into the first input-data entry: usage 0x1120, marked as
    // set.
    ASSERT_TRUE(UnpackReport(channel.m_pInputReportBuffer, static_cast<USHORT>(count), HidP_Input,
                             channel.m_pInputData, channel.m_nInputDataLength, channel.m_pPreparsedData));
    EXPECT_EQ(channel.m_pInputData[0].ButtonData.Usages[0], 0x1120);
    EXPECT_TRUE(channel.m_pInputData[0].IsDataSet);

    // A report id no entry carries changes nothing.
    channel.m_pInputData[0].IsDataSet = FALSE;
    // The first byte, 9, is a report id that no entry carries. The call still succeeds, but the
    // entry stays unset.
    CHAR other[3] = {9, 1, 4};
    EXPECT_TRUE(channel.UnpackReport(other, 3, channel.m_pInputData, channel.m_nInputDataLength));
    EXPECT_FALSE(channel.m_pInputData[0].IsDataSet);
}

TEST_F(TransportTest, AbortEventEndsTheRunningReadOnly)
{
    PlugMouse(true, false);
    CHidDevice& channel = m_transport.m_channelA;
    ASSERT_TRUE(channel.Open(FindPath(m_cable, 1, 3).c_str(), TRUE, TRUE, TRUE, FALSE));
    std::atomic<int> result{-1};
    std::thread reader([&] {
        BYTE buffer[64];
        DWORD count = 0;
        result = channel.Read(buffer, 64, &count, INFINITE);
    });
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!channel.m_bReadBusy && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    // The abort event ends the blocked read. Read returns false and clears its busy flag.
    SetEvent(channel.m_hAbortEvent);
    reader.join();
    EXPECT_EQ(result, FALSE);
    EXPECT_EQ(channel.m_bReadBusy, 0);

    // An abort that finds nothing running does not end the next read either.
    SetEvent(channel.m_hAbortEvent);
    ASSERT_TRUE(m_cableFw->pressKey());
    BYTE buffer[64] = {};
    DWORD count = 0;
    EXPECT_TRUE(channel.Read(buffer, 64, &count, 10000));
    EXPECT_EQ(buffer[1], 0x03);
    EXPECT_EQ(buffer[2], 0x04);
}

TEST_F(TransportTest, HeadsetTakesCommandsAndLedReportsOnItsOneInterface)
{
    // The headset is plugged directly, without PlugMouse, and its id is kept in m_cable.
    m_cable = Simulator().plug(sim::models::headset());
    auto headset = Simulator().firmwareAs<sim::models::HeadsetFirmware>(m_cable);
    const std::wstring path = FindPath(m_cable, 3, 0);
    ASSERT_FALSE(path.empty());
    // The headset's one interface has no collection segment in its path, and it opens as
    // collection 0 on consumer page 0x0C, usage 0x01.
    EXPECT_EQ(path.find(L"&col"), std::wstring::npos);
    CHidDevice& channel = m_transport.m_channelA;
    ASSERT_TRUE(channel.Open(path.c_str(), TRUE, TRUE, TRUE, FALSE));
    EXPECT_EQ(channel.m_Caps.UsagePage, 0x0C);
    EXPECT_EQ(channel.m_Caps.Usage, 0x01);
    EXPECT_EQ(channel.m_nInterfaceNumber, 3u);
    EXPECT_EQ(channel.m_nCollectionNumber, 0u);
    m_transport.m_bOpen = TRUE;  // the headset keeps the initial mode: sum, 24-byte chunks

    const Bytes block(21, 0x2C);
    // 21 bytes at offset 64 fit one 24-byte chunk and land in the headset's settings memory.
    EXPECT_EQ(m_transport.WriteBlock06(block.data(), 21, 64), kCmdSuccess);
    EXPECT_EQ(*headset->memory()->read("settings", 64, 21), block);
    BYTE status[6] = {};
    EXPECT_EQ(m_transport.ReadStatus1A(status, 6, 0), kCmdSuccess);
    EXPECT_EQ(status[0], 70);

    BYTE led[17] = {0xFF, 0x22, 0xAA, 0x00, 1, 2, 3, 4, 5, 6, 7};
    // The LED report goes straight to the device, bypassing the transport, and the headset logs
    // all 17 bytes unchanged.
    EXPECT_TRUE(HidD_SetOutputReport(channel.m_hDevice, led, sizeof led));
    ASSERT_EQ(headset->ledReports().size(), 1u);
    EXPECT_EQ(headset->ledReports()[0], Bytes(led, led + 17));
    EXPECT_TRUE(headset->protocolErrors().empty());
}
