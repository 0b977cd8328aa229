// CNotifyPump: dispatches notifications to handlers by type (a notify map), and to other pumps
// registered as "virtual windows" (a control's virtualwnd attribute names the pump its
// notifications go to).
//
// A notify map:
//   class CMyWnd : public WindowImplBase {
//       DUI_DECLARE_MESSAGE_MAP()
//       void OnClick(TNotifyUI& msg);
//   };
//   DUI_BEGIN_MESSAGE_MAP(CMyWnd)
//   DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, OnClick)
//   DUI_ON_MSGTYPE_CTRNAME(DUI_MSGTYPE_CLICK, L"okbtn", OnOk)
//   DUI_END_MESSAGE_MAP()
#pragma once

#include <map>
#include <string>

#include "platform/dui/UIManager.h"

class CNotifyPump;
// One handler of a map: calls the member function on the pump (made by the macros below).
typedef void (*DUI_PMSG)(CNotifyPump* self, TNotifyUI& msg);

struct DUI_MSGMAP_ENTRY {
    LPCTSTR sMsgType;   // null ends the map
    LPCTSTR sCtrlName;  // null: any control
    DUI_PMSG pfn;
};

class CNotifyPump {
public:
    virtual ~CNotifyPump() = default;
    // Registers another pump under a name (not owned). False when the name is taken.
    bool AddVirtualWnd(CDuiString strName, CNotifyPump* pObject);
    bool RemoveVirtualWnd(CDuiString strName);
    // Routes to the named virtual window when the message has one, else through this pump's
    // map (first matching entry wins: type equal and, when given, control name equal).
    void NotifyPump(TNotifyUI& msg);
    // The map of this class; null when it has none.
    virtual const DUI_MSGMAP_ENTRY* GetMessageMap() const { return nullptr; }

private:
    bool LoopDispatch(TNotifyUI& msg);
    std::map<std::wstring, CNotifyPump*> m_virtualWnds;
};

#define DUI_DECLARE_MESSAGE_MAP() \
public:                           \
    const DUI_MSGMAP_ENTRY* GetMessageMap() const override;

#define DUI_BEGIN_MESSAGE_MAP(theClass)                                 \
    const DUI_MSGMAP_ENTRY* theClass::GetMessageMap() const {          \
        typedef theClass ThisClass;                                     \
        static const DUI_MSGMAP_ENTRY entries[] = {
#define DUI_MAP_HANDLER(memberFxn) \
    [](CNotifyPump* self, TNotifyUI& msg) { static_cast<ThisClass*>(self)->memberFxn(msg); }
#define DUI_ON_MSGTYPE(msgtype, memberFxn) {msgtype, nullptr, DUI_MAP_HANDLER(memberFxn)},
#define DUI_ON_MSGTYPE_CTRNAME(msgtype, ctrname, memberFxn) {msgtype, ctrname, DUI_MAP_HANDLER(memberFxn)},
#define DUI_ON_CLICK_CTRNAME(ctrname, memberFxn) {DUI_MSGTYPE_CLICK, ctrname, DUI_MAP_HANDLER(memberFxn)},
#define DUI_END_MESSAGE_MAP()         \
    {nullptr, nullptr, nullptr}};     \
        return entries;               \
    }
