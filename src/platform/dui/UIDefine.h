// Control class names, interface names, event types, state bits and find flags.
#pragma once

#include "platform/dui/UIBase.h"

// Class names as skins write them (the builder also accepts them with a "UI" suffix) and the
// interface names GetInterface answers.
#define DUI_CTR_CONTROL L"Control"
#define DUI_CTR_CONTAINER L"Container"
#define DUI_CTR_VERTICALLAYOUT L"VerticalLayout"
#define DUI_CTR_HORIZONTALLAYOUT L"HorizontalLayout"
#define DUI_CTR_TILELAYOUT L"TileLayout"
#define DUI_CTR_TABLAYOUT L"TabLayout"
#define DUI_CTR_LABEL L"Label"
#define DUI_CTR_TEXT L"Text"
#define DUI_CTR_BUTTON L"Button"
#define DUI_CTR_OPTION L"Option"
#define DUI_CTR_CHECKBOX L"CheckBox"
#define DUI_CTR_EDIT L"Edit"
#define DUI_CTR_RICHEDIT L"RichEdit"
#define DUI_CTR_COMBO L"Combo"
#define DUI_CTR_LIST L"List"
#define DUI_CTR_SLIDER L"Slider"
#define DUI_CTR_PROGRESS L"Progress"
#define DUI_CTR_SCROLLBAR L"ScrollBar"
#define DUI_CTR_COLORPALETTE L"ColorPalette"

// Notification type strings (TNotifyUI::sType).
#define DUI_MSGTYPE_CLICK L"click"
#define DUI_MSGTYPE_SELECTCHANGED L"selectchanged"
#define DUI_MSGTYPE_ITEMSELECT L"itemselect"
#define DUI_MSGTYPE_ITEMCLICK L"itemclick"
#define DUI_MSGTYPE_ITEMACTIVATE L"itemactivate"
#define DUI_MSGTYPE_WINDOWINIT L"windowinit"
#define DUI_MSGTYPE_WINDOWSIZE L"windowsize"
#define DUI_MSGTYPE_VALUECHANGED L"valuechanged"
#define DUI_MSGTYPE_TEXTCHANGED L"textchanged"
#define DUI_MSGTYPE_KILLFOCUS L"killfocus"
#define DUI_MSGTYPE_SETFOCUS L"setfocus"
#define DUI_MSGTYPE_TIMER L"timer"
#define DUI_MSGTYPE_MENU L"menu"
#define DUI_MSGTYPE_RETURN L"return"
#define DUI_MSGTYPE_SCROLL L"scroll"
#define DUI_MSGTYPE_DROPDOWN L"dropdown"
#define DUI_MSGTYPE_HEADERCLICK L"headerclick"
#define DUI_MSGTYPE_ITEMDBCLICK L"itemdbclick"
#define DUI_MSGTYPE_MOUSEENTER L"mouseenter"
#define DUI_MSGTYPE_MOUSELEAVE L"mouseleave"
#define DUI_MSGTYPE_TABSELECT L"tabselect"
#define DUI_MSGTYPE_SHOWACTIVEX L"showactivex"

// Events a control receives through DoEvent (TEventUI::Type).
enum EVENTTYPE_UI {
    UIEVENT__FIRST = 1,
    UIEVENT__KEYBEGIN,
    UIEVENT_KEYDOWN,
    UIEVENT_KEYUP,
    UIEVENT_CHAR,
    UIEVENT_SYSKEY,
    UIEVENT__KEYEND,
    UIEVENT__MOUSEBEGIN,
    UIEVENT_MOUSEMOVE,
    UIEVENT_MOUSELEAVE,
    UIEVENT_MOUSEENTER,
    UIEVENT_MOUSEHOVER,
    UIEVENT_BUTTONDOWN,
    UIEVENT_BUTTONUP,
    UIEVENT_RBUTTONDOWN,
    UIEVENT_RBUTTONUP,
    UIEVENT_MBUTTONDOWN,
    UIEVENT_MBUTTONUP,
    UIEVENT_DBLCLICK,
    UIEVENT_CONTEXTMENU,
    UIEVENT_SCROLLWHEEL,
    UIEVENT__MOUSEEND,
    UIEVENT_KILLFOCUS,
    UIEVENT_SETFOCUS,
    UIEVENT_WINDOWSIZE,
    UIEVENT_SETCURSOR,
    UIEVENT_TIMER,
    UIEVENT__LAST,
};

// Control flags (GetControlFlags).
#define UIFLAG_TABSTOP 0x00000001
#define UIFLAG_SETCURSOR 0x00000002
#define UIFLAG_WANTRETURN 0x00000004

// FindControl flags.
#define UIFIND_ALL 0x00000000
#define UIFIND_VISIBLE 0x00000001
#define UIFIND_ENABLED 0x00000002
#define UIFIND_HITTEST 0x00000004
#define UIFIND_UPDATETEST 0x00000008
#define UIFIND_TOP_FIRST 0x00000010
#define UIFIND_ME_FIRST 0x80000000

// State bits (GetState / button state). The values are what callers test (selected is 0x02).
#define UISTATE_FOCUSED 0x00000001
#define UISTATE_SELECTED 0x00000002
#define UISTATE_DISABLED 0x00000004
#define UISTATE_HOT 0x00000008
#define UISTATE_PUSHED 0x00000010
#define UISTATE_READONLY 0x00000020
#define UISTATE_CAPTURED 0x00000040

// Cursor shapes a control may ask the host for: one per system cursor id (IDC_*).
enum class UICursor { Arrow, Hand, IBeam, SizeWE, SizeNS, Wait, Cross, UpArrow, Size, Icon, SizeNWSE, SizeNESW, SizeAll, No };

// The system cursor id of a shape (IDC_ARROW 32512 ... IDC_HAND 32649).
inline LONG_PTR UICursorToId(UICursor cursor) {
    switch (cursor) {
    case UICursor::Hand: return 32649;
    case UICursor::IBeam: return 32513;
    case UICursor::SizeWE: return 32644;
    case UICursor::SizeNS: return 32645;
    case UICursor::Wait: return 32514;
    case UICursor::Cross: return 32515;
    case UICursor::UpArrow: return 32516;
    case UICursor::Size: return 32640;
    case UICursor::Icon: return 32641;
    case UICursor::SizeNWSE: return 32642;
    case UICursor::SizeNESW: return 32643;
    case UICursor::SizeAll: return 32646;
    case UICursor::No: return 32648;
    case UICursor::Arrow: break;
    }
    return 32512;
}

// The shape of a system cursor id; false (and Arrow) for an id that names none of them.
inline bool UICursorFromId(LONG_PTR id, UICursor* cursor) {
    static const UICursor kAll[] = {UICursor::Arrow,   UICursor::Hand,     UICursor::IBeam,    UICursor::SizeWE,
                                    UICursor::SizeNS,  UICursor::Wait,     UICursor::Cross,    UICursor::UpArrow,
                                    UICursor::Size,    UICursor::Icon,     UICursor::SizeNWSE, UICursor::SizeNESW,
                                    UICursor::SizeAll, UICursor::No};
    for (UICursor c : kAll) {
        if (UICursorToId(c) == id) {
            if (cursor) *cursor = c;
            return true;
        }
    }
    if (cursor) *cursor = UICursor::Arrow;
    return false;
}
