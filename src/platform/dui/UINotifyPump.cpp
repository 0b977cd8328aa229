/*
 * Routes toolkit notifications either to another pump registered under a name, or through the
 * static entry table that the class's GetMessageMap returns, scanned in order.
 */
#include "platform/dui/UINotifyPump.h"

#include "platform/dui/UIControl.h"

bool CNotifyPump::AddVirtualWnd(CDuiString strName, CNotifyPump* pObject) {
    // Null pumps, empty names and names already taken are refused, so an existing registration is
    // never replaced.
    if (!pObject || strName.IsEmpty() || m_virtualWnds.count(strName.Str())) return false;
    m_virtualWnds[strName.Str()] = pObject;
    return true;
}

bool CNotifyPump::RemoveVirtualWnd(CDuiString strName) { return m_virtualWnds.erase(strName.Str()) > 0; }

bool CNotifyPump::LoopDispatch(TNotifyUI& msg) {
    const DUI_MSGMAP_ENTRY* e = GetMessageMap();
    if (!e) return false;
    // A message with no sender gets an empty name here, so entries that name a control compare
    // against that empty name.
    CDuiString senderName = msg.pSender ? msg.pSender->GetName() : CDuiString();
    for (; e->sMsgType; ++e) {
        if (msg.sType != CDuiString(e->sMsgType)) continue;
        if (e->sCtrlName && senderName != CDuiString(e->sCtrlName)) continue;
        e->pfn(this, msg);
        return true;
    }
    return false;
}

void CNotifyPump::NotifyPump(TNotifyUI& msg) {
    // An unknown virtual window name falls back to this pump's own map rather than being dropped.
    // The chosen pump in turn routes by its own registrations.
    if (!msg.sVirtualWnd.IsEmpty()) {
        auto it = m_virtualWnds.find(msg.sVirtualWnd.Str());
        if (it != m_virtualWnds.end()) {
            it->second->NotifyPump(msg);
            return;
        }
    }
    LoopDispatch(msg);
}
