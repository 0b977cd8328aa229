// CMacroControlUI: the macro editor of the keyboard and mouse pages. It keeps the model's list
// of named macros in "macro.config" and each macro's actions in "<Guid>.mac" (both in the
// page's user folder), shows one macro's actions as rows, and turns hooked keyboard and mouse
// input into rows while a recording runs.
//
// Files are written whole and renamed into place. A write that fails is reported and the lists
// stay as they were; an unparsable "macro.config" is kept aside before it is replaced; a Guid
// names a file only when it is a plain file name.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <vector>

#include "device_io/JsonFileHelper.h"
#include "device_io/UserNotices.h"
#include "platform/dui/UILayouts.h"
#include "platform/input/hook.h"
#include "platform/win32/window.h"

class CListUI;
class CListExUI;
class CListContainerElementUI;
class CListTextElementUI;

// How a recording times its rows: 1 the recorded delays, 2 one fixed delay, 3 no delays.
using MacroRecordMode = int;

// The macro editor's event list (first child) and the controls that insert mouse moves and set
// the fixed delay (second child, of fixed width and height). Those stand beside the list where the
// list keeps the width its rows need (its minwidth), else below it: the keyboard's page gives the
// editor a wide, low place, the mouse's a narrow, tall one.
class CMacroEventsLayoutUI : public CHorizontalLayoutUI {
public:
    static CControlUI* CreateControl();
    void SetPos(RECT rc, bool bNeedInvalidate = true) override;
    // As last laid out: the second child below the first.
    bool IsStacked() const { return m_stacked; }

private:
    bool m_stacked = false;
};

class CMacroControlUI : public CHorizontalLayoutUI {
public:
    static constexpr int kMaxMacros = 50;
    static constexpr int kMaxActions = 4000;
    static constexpr UINT kScrollTimer = 4101;

    CMacroControlUI() = default;
    ~CMacroControlUI() override;
    static CControlUI* CreateControl();
    void DoEvent(TEventUI& event) override;

    // ---- macro list and files ----
    void SetMacroFolder(const CDuiString& folder) { m_folder = folder; }
    const CDuiString& GetMacroFolder() const { return m_folder; }
    void LoadMacroList();
    std::vector<CDuiString> GetMacroNames() const { return m_names; }
    int GetSelectedMacroIndex();
    // The new name; empty with 50 macros or when "macro.config" could not be written.
    CDuiString AddMacro();
    // (new name, index); ("", -1) nothing selected or the list could not be written (that is
    // told as a notice); ("IsEmpty", -1) blank name; ("", index) the name is taken.
    CDuiString RenameMacro(int& index);
    // The removed index; -1 when nothing is selected or "macro.config" could not be written.
    int DeleteMacro();
    void LoadSelectedMacro();
    void ReloadCurrentMacro() { LoadSelectedMacro(); }
    // False when the file could not be written.
    bool SaveCurrentMacro();
    // False for an empty path, no selection or a failed copy.
    bool ExportMacro(const CDuiString& path);
    // The new name; empty when the file is no macro file, 50 macros exist or a write failed
    // (nothing is then changed).
    CDuiString ImportMacro(const CDuiString& path);

    void MoveActionToTop();
    void MoveActionToBottom();
    void MoveActionUp();
    void MoveActionDown();
    void DeleteAction();
    void DeleteAllActions();

    // ---- recording ----
    void StartRecord(MacroRecordMode recordMode);
    void StopRecord();
    void SetEditingEnabled(bool enabled);
    bool IsFixedDelay();
    void ReadFixedDelay();
    int GetFixedDelay() const { return m_fixedDelay; }

    void RecordKeyAppend(WPARAM wParam, const KBDLLHOOKSTRUCT* record) { RecordKey(kAppend, wParam, record); }
    void RecordKeyBefore(WPARAM wParam, const KBDLLHOOKSTRUCT* record) { RecordKey(kBefore, wParam, record); }
    void RecordKeyAfter(WPARAM wParam, const KBDLLHOOKSTRUCT* record) { RecordKey(kAfter, wParam, record); }
    void RecordKeyReplace(WPARAM wParam, const KBDLLHOOKSTRUCT* record) { RecordKey(kReplace, wParam, record); }
    void RecordMouseAppend(WPARAM message, const MOUSEHOOKSTRUCTEX* record) { RecordMouse(kAppend, message, record); }
    void RecordMouseBefore(WPARAM message, const MOUSEHOOKSTRUCTEX* record) { RecordMouse(kBefore, message, record); }
    void RecordMouseAfter(WPARAM message, const MOUSEHOOKSTRUCTEX* record) { RecordMouse(kAfter, message, record); }
    void RecordMouseReplace(WPARAM message, const MOUSEHOOKSTRUCTEX* record) { RecordMouse(kReplace, message, record); }

    void InsertMouseAction(UINT message, int subKind);
    void InsertLeftDown() { InsertMouseAction(WM_LBUTTONDOWN, 0); }
    void InsertLeftUp() { InsertMouseAction(WM_LBUTTONUP, 0); }
    void InsertRightDown() { InsertMouseAction(WM_RBUTTONDOWN, 0); }
    void InsertRightUp() { InsertMouseAction(WM_RBUTTONUP, 0); }
    void InsertMiddleDown() { InsertMouseAction(WM_MBUTTONDOWN, 0); }
    void InsertMiddleUp() { InsertMouseAction(WM_MBUTTONUP, 0); }
    void InsertForwardDown() { InsertMouseAction(WM_XBUTTONDOWN, 0); }
    void InsertForwardUp() { InsertMouseAction(WM_XBUTTONUP, 0); }
    void InsertBackDown() { InsertMouseAction(WM_XBUTTONDOWN, 1); }
    void InsertBackUp() { InsertMouseAction(WM_XBUTTONUP, 1); }
    void InsertMoveX(bool left) { InsertMouseAction(WM_MOUSEMOVE, left ? 0 : 1); }
    void InsertMoveY(bool up) { InsertMouseAction(WM_MOUSEMOVE, up ? 2 : 3); }

    // The event a row holds (its model), for callers and tests.
    Json::Value GetActionEvent(int row);
    // A ".mac" document as an import accepts it.
    static bool IsValidMacroDocument(const Json::Value& document);

private:
    enum Operation { kAppend, kBefore, kAfter, kReplace };
    struct Recorded {
        Json::Value event;
        const wchar_t* name = nullptr;
        bool keyboard = false;
    };

    CListExUI* NameList();
    CListUI* ActionList();
    CDuiString MacroFilePath(const CDuiString& guid) const;
    bool IsPlainName(const CDuiString& name) const;
    // "macro.config" as the rows say it must be: read, kept aside when unparsable, rebuilt from
    // the rows where it is short of them.
    Json::Value ReadConfig();
    bool WriteConfig(const Json::Value& config);
    CDuiString NewGuid(const Json::Value& config);
    CDuiString AddEntry(const CDuiString& name);
    // The list entry of an import, named after the import path's file.
    CDuiString AddImportedMacroEntry();
    void EnableMacroControls(bool enable);
    bool LoadMacroFile(const CDuiString& path);
    bool WriteMacroFile(const CDuiString& path);
    bool CopyWhole(const CDuiString& from, const CDuiString& to, bool checkMacro);
    CListContainerElementUI* BuildActionRow(const Json::Value& event, int index);
    void MoveAction(int from, int to);
    void SetRowDelay(CListContainerElementUI* row, const Json::Value& delay, int shown);

    void RecordKey(Operation op, WPARAM wParam, const KBDLLHOOKSTRUCT* record);
    void RecordMouse(Operation op, WPARAM message, const MOUSEHOOKSTRUCTEX* record);
    void AddRecordedRow(Operation op, const Recorded& r);
    void ReplaceRow(const Recorded& r);
    unsigned TakeDelay();
    bool OnStopButton(POINT pt);

    CListExUI* m_nameList = nullptr;
    CListUI* m_actionList = nullptr;
    JsonFileHelper m_json;
    // Failed saves of macro.config and the .mac files that were told.
    user_notices::FailureMemory m_told;
    CDuiString m_folder;
    std::vector<CDuiString> m_names;
    CDuiString m_importPath;
    MacroRecordMode m_recordMode = 1;
    bool m_rowRecorded = true;
    int m_fixedDelay = 50;
    DWORD m_lastTick = 0;
};
