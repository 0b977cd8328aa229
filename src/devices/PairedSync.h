// The notification channels of a page that reaches its device by cable or through a receiver:
// the cable one on channel A of the page's sync transport (open flag m_bOpen), the receiver one
// on channel B (flag m_bCrcMode), each read by a thread of its own that hands every notification
// code to the page. The page names the two channel types with its own numbers.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "devices/DeviceThread.h"
#include "platform/dui/CDuiString.h"

class CHidDevice;
class CJunovaUSBDevice;

class CPairedSync {
public:
    struct Types {
        int cable;
        int receiver;
    };
    // Runs on the channel's thread with each notification code and the channel's type.
    using Handler = std::function<void(std::uint16_t code, int type)>;

    CPairedSync(CJunovaUSBDevice& page, Types types, Handler handler);
    // The handler reaches into the page: a page stops the threads itself before its members go.
    ~CPairedSync() { StopAll(); }
    CPairedSync(const CPairedSync&) = delete;
    CPairedSync& operator=(const CPairedSync&) = delete;

    // Stops the type's thread, opens its channel afresh (the flag says whether that worked) and
    // starts the thread again, which idles while the flag is down. Nothing for another type.
    void Open(const CDuiString& path, int type);
    // Stops the type's thread whatever the flag says, then lowers the flag and closes the channel.
    void Close(int type);
    void Start(int type);
    void Stop(int type);
    void StopAll();

    bool IsOpen(int type) const;
    bool IsRunning(int type) const;

private:
    struct Slot {
        CPairedSync* owner = nullptr;
        int type = 0;
        CDeviceThread thread{500};
    };
    static unsigned __stdcall SyncThread(void* param);
    void Run(const DeviceThreadParam* param, const Slot& slot);
    // The slot of a type, null for a type the page does not have.
    Slot* SlotOf(int type);
    const Slot* SlotOf(int type) const;
    bool IsCable(const Slot& slot) const { return &slot == &m_slots[0]; }
    CHidDevice& Channel(const Slot& slot);

    CJunovaUSBDevice& m_page;
    Handler m_handler;
    std::array<Slot, 2> m_slots;
};
