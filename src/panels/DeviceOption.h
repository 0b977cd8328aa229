// CDeviceOptionUI: one entry of the device bar. It shows a device's icon and name, an optional
// synchronisation mark, and drives its device page through timers on the UI thread:
//   1000 LED frame (re-armed every 10 ms on the cable, 50 ms through the receiver while the
//        connection is open; first armed when the page has been opened by 1001). While frames
//        repeat it rests: the next change of the LED list, or a layout pass that may have
//        shown other light buttons, arms it again.
//   1001 link check and first opening, 1002 resynchronisation (armed by the page's sync
//   threads from any thread), 1003/1004 page hooks, 1005 battery, 1007 receiver link watch.
// Each handler kills its own timer first, so a timer fires again only when armed again.
#pragma once

#include "panels/DevicePage.h"
#include "platform/dui/UILayouts.h"
#include "platform/dui/UIOption.h"

class CDeviceOptionUI : public CHorizontalLayoutUI {
public:
    enum : UINT {
        kTimerLedFrame = 1000,
        kTimerLink = 1001,
        kTimerSync = 1002,
        kTimer1003 = 1003,
        kTimer1004 = 1004,
        kTimerPower = 1005,
        kTimerLinkWatch = 1007,
    };

    CDeviceOptionUI();
    static CControlUI* CreateControl();

    LPCTSTR GetClass() const override;
    bool Activate() override;
    void DoEvent(TEventUI& event) override;
    void SetVisible(bool bVisible = true) override;
    void SetPos(RECT rc, bool bNeedInvalidate = true) override;

    void SetDeviceKind(int kind, int subKind);
    int GetDeviceKind() const { return m_nKind; }
    int GetDeviceSubKind() const { return m_nSubKind; }
    void ShowSynchroOption(bool show);
    void SetSynchroSelected(bool selected);
    bool IsSynchroSelected();
    void SetSelected(bool selected);
    bool IsSelected();
    void BindTab(LPCTSTR tabLayoutName, int index);
    int GetBindTabIndex();
    // Empty when "device_select" is missing.
    CDuiString GetBindTabName();
    // The battery indicator's layout name and index; an empty name changes nothing, an index
    // below 0 keeps the stored one.
    void SetDeviceName(CDuiString name, int index);
    CDuiString GetDeviceName() const { return m_sDeviceName; }
    int GetDeviceIndex() const { return m_nDeviceIndex; }
    void SetNameText(LPCTSTR text);
    void SetGroup(LPCTSTR group);
    void SetSelectPanel(CControlUI* panel) { m_pSelectPanel = panel; }
    void SetDevice(IDevicePage* page);
    IDevicePage* GetDevice() const { return m_pPage; }
    bool IsShown() const { return m_bShown; }
    void StartLinkTimer();
    void StartLinkWatchTimer(int intervalMs);
    // Arms timer 1002; any thread may call it.
    void RequestSync(UINT delayMs);

    // The icon of a state: 0 synchro selected, 1 synchro normal, 2 selected, 3 normal.
    const CDuiString& GetIconPath(int state) const { return m_sIcons[state]; }
    // Link-downs seen by timer 1001 since the page was last opened (back to 0 at 5).
    int GetLinkFailureCount() const { return m_nLinkFailures; }
    // True while the LED frame timer rests until the frame changes.
    bool IsLedFrameResting() const { return m_bFrameResting; }

private:
    void OnTimer(UINT id);
    void OnLinkTimer();
    void OnLinkWatchTimer();
    void OnLedFrameTimer();
    void SendLinkState(int up);
    bool IsOpen() const;
    bool IsReceiver() const;
    void Arm(UINT id, UINT elapse);
    void Disarm(UINT id);
    COptionUI* Selector();
    COptionUI* Synchro();
    CControlUI* NameLabel();
    void ApplyIcons(bool synchro);

    CControlUI* m_pSelectPanel = nullptr;
    IDevicePage* m_pPage = nullptr;
    CControlUI* m_pSelector = nullptr;
    CControlUI* m_pSynchro = nullptr;
    CControlUI* m_pName = nullptr;
    int m_nKind = 0;
    int m_nSubKind = 0;
    CDuiString m_sIcons[4];
    CDuiString m_sDeviceName;
    bool m_bShown = true;
    int m_nDeviceIndex = -1;
    int m_nLinkFailures = 0;
    std::uint64_t m_shownFrame = ~std::uint64_t{0};
    bool m_bFrameResting = false;
};
