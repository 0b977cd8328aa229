/*
 * Decodes notification codes from a channel's input reports through its HID parser tables, and
 * sizes reads from the channel's capabilities.
 */
#include "devices/NotificationReport.h"

#include <algorithm>
#include <limits>

#include "device_io/HidDevice.h"

DWORD InputReportLength(const CHidDevice& channel)
{
    return std::max<DWORD>(channel.m_Caps.InputReportByteLength, 1);
}

bool NotificationCode(CHidDevice& channel, const BYTE* report, DWORD length, std::uint16_t& code)
{
    // The parser takes the length as a USHORT, so a longer report is refused rather than
    // truncated.
    if (report == nullptr || length == 0 || length > std::numeric_limits<USHORT>::max())
        return false;
    HidDataItem* button = nullptr;
    for (ULONG i = 0; i < channel.m_nInputDataLength && button == nullptr; ++i)
        if (channel.m_pInputData[i].IsButtonData)
            button = &channel.m_pInputData[i];
    // Byte 0 is the report id; only a report carrying the button item's id is unpacked.
    if (button == nullptr || button->ReportID != report[0])
        return false;
    // The parser only reads the report; the cast is its signature's.
    if (!channel.UnpackInputReport(reinterpret_cast<PCHAR>(const_cast<BYTE*>(report)), static_cast<USHORT>(length)))
        return false;
    if (button->Status != HIDP_STATUS_SUCCESS)
        return false;
    code = button->ButtonData.MaxUsageLength && button->ButtonData.Usages ? button->ButtonData.Usages[0] : 0;
    return true;
}
