// CDialogBuilder: builds a control tree from skin XML (docs/skin.md).
//
// The root element is <Window> (window attributes, fonts, styles, default attributes, then one
// root control) or a control element. Each control element is created by, in this order:
// the callback (IDialogBuilderCallback::CreateControl), then the control factory by class name.
// Attributes are applied with SetAttribute; child elements become children of containers.
// Errors (unreadable file, bad XML, unknown class, children under a non-container) make Create
// return null; GetLastErrorMessage tells the file, the element and the reason.
#pragma once

#include "platform/dui/UIControl.h"

class IDialogBuilderCallback {
public:
    virtual ~IDialogBuilderCallback() = default;
    // A new control for a class name, or null to let the control factory decide.
    virtual CControlUI* CreateControl(LPCTSTR pstrClass) = 0;
};

// Either a name (file or res.xml entry) or inline XML (starting with '<').
class STRINGorID {
public:
    STRINGorID(LPCTSTR lpString) : m_lpstr(lpString) {}
    LPCTSTR m_lpstr;
};

class CDialogBuilder {
public:
    CDialogBuilder();
    ~CDialogBuilder();

    // xml: inline XML, a name listed in res.xml (<Xml name=...>), or a file name relative to
    // the resource folder. type: unused (file resources only). Returns the root control (owned
    // by pParent when given, else by the caller, or by the manager once attached) or null.
    CControlUI* Create(STRINGorID xml, LPCTSTR type = nullptr,
                       IDialogBuilderCallback* pCallback = nullptr,
                       CPaintManagerUI* pManager = nullptr, CControlUI* pParent = nullptr);
    // Builds again from the document loaded by the last Create.
    CControlUI* Create(IDialogBuilderCallback* pCallback = nullptr,
                       CPaintManagerUI* pManager = nullptr, CControlUI* pParent = nullptr);

    const CDuiString& GetLastErrorMessage() const { return m_sError; }

private:
    struct Impl;
    Impl* m_pImpl;
    CDuiString m_sError;
};
