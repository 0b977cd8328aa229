// CDeviceProfileUI: the profile list panel of a device page. It lists one device model's profiles
// in the combo "device_profile_combo" and owns, as whole files in the model's user folder, the
// list "ProfileList.ini" (a JSON document) and one document per profile, "<profileUUID>.Json".
//
// Operations that change files return false when a file could not be read back or written, or
// the input was refused; the combo and the files are then as before. Limits (50 profiles, at
// least 2 to delete) and a missing combo decline silently and return true.
#pragma once

#include <vector>

#include <json/json.h>

#include "device_io/JsonFileHelper.h"
#include "platform/dui/UICombo.h"
#include "platform/dui/UILayouts.h"
#include "platform/dui/UIOption.h"

class CDeviceProfileUI : public CHorizontalLayoutUI {
public:
    // Most profiles the panel creates.
    static constexpr int kMaxProfiles = 50;

    CDeviceProfileUI();
    ~CDeviceProfileUI() override;
    static CControlUI* CreateControl();

    // An entry of the list whose id names no file of the folder (a path, "..", empty, not a
    // string): it stays in the list as it is, but its document is never read, written or
    // deleted and it is never the page's profile.
    struct RefusedEntry {
        int index = 0;
        CDuiString name;
        CDuiString id;  // as it can be shown; empty when it is no string
    };

    void SetDeviceKind(int kind) { m_nDeviceKind = kind; }
    void SetPaths(CDuiString folder, CDuiString templatePath);
    // Reads the list (making a new one with "Profile1" when there is none or it cannot be used),
    // fills the combo, selects the stored profile and hides the tabs the kind has no use for.
    // Refused entries are noted (TakeRefusedEntries); a list of refused entries only gets a new
    // profile. False when a new list or its document could not be written, or there is no folder.
    bool LoadProfileList();
    // Selects a profile; a refused entry is noted and the first usable one is selected instead.
    void SelectProfile(int index, bool notify);
    // Refused entries met since the last call, for the user to be told once.
    std::vector<RefusedEntry> TakeRefusedEntries();
    CDuiString GetCurrentProfileUUID() const { return m_sCurrentUUID; }
    // Whether the current profile is one the last LoadProfileList made from the template in
    // place of the list's (the list could not be used or named none that could be opened).
    bool MadeNewProfile() const { return !m_madeNewUUID.IsEmpty() && m_madeNewUUID == m_sCurrentUUID; }
    int GetCurSel();
    CDuiString GetEditText();
    void SetNameEdit(CDuiString name);

    bool NewProfile();
    bool CopyProfile();
    bool ImportProfile(CDuiString path);
    bool ExportProfile(CDuiString path);
    bool ResetProfile();
    // 1 renamed; 0 name taken, no selection or no combo; 2 blank name; -1 a file could not be
    // read back or written (nothing changed; GetFailedPath names it).
    int RenameProfile(CDuiString name);
    // The file the last failed write or rename could not read or write.
    CDuiString GetFailedPath() const { return m_failedPath; }
    // Declines (true, nothing changed) when no other usable profile would be left. The document
    // goes only when no remaining entry names it.
    bool DeleteProfile();

    // Reads the list again; the number of profiles. GetProfilePath answers from that reading
    // (empty for an index outside it or an id that is no plain file name).
    int GetProfileCount();
    CDuiString GetProfilePath(int index);

    void ShowProfileMenu(bool show);
    bool IsProfileMenuVisible();
    void SelectOpTab(int tab);
    int GetSelectedOpTab() const { return m_nLastTab; }
    void ShowScreenTab(bool show);

    // The list file and the document path of an id; false for an id that is not a plain file
    // name, so nothing outside the folder is ever read, written or deleted.
    CDuiString GetListPath() const;
    bool GetDocumentPath(const CDuiString& uuid, CDuiString& path) const;

private:
    CComboExUI* Combo();
    CControlUI* Child(CControlUI*& cache, LPCTSTR name);
    COptionUI* Tab(int tab);

    // The list as stored, when it is an object whose "profilelist" is an array holding at least
    // minEntries entries; otherwise false (the change is refused).
    bool ReadList(Json::Value& list, int minEntries) const;
    // A profile document: null when missing; one that exists but is no JSON object is moved
    // aside first, so writing the new one loses nothing.
    Json::Value ReadDocument(const CDuiString& path) const;
    int WriteDocument(const CDuiString& path, const Json::Value& value) const;
    CDuiString EntryText(const Json::Value& list, int index, const char* key) const;
    // The document path of entry index; false for a refused entry.
    bool EntryPath(const Json::Value& list, int index, CDuiString& path) const;
    bool IsUsableEntry(const Json::Value& list, int index) const;
    void NoteRefused(const Json::Value& list, int index);
    // Appends a new "Profile<n>" made from the template and writes it; list is changed only
    // when both files were written.
    bool AppendUsableProfile(Json::Value& list);
    // A new id that no entry and no file of the folder uses yet.
    CDuiString NewUUID(const Json::Value& list) const;
    bool NameTaken(const CDuiString& name, int except = -1);
    static Json::Value MakeEntry(const CDuiString& name, const CDuiString& uuid);
    void AddItem(const CDuiString& name, int height);
    // Appends a profile entry and writes its document; the combo item is added only when both
    // files were written.
    bool AppendProfile(const CDuiString& name, Json::Value document, int itemHeight, bool select);
    void HideTabsByKind();

    int m_nDeviceKind = 0;
    CDuiString m_sFolder;
    CDuiString m_sTemplatePath;
    CDuiString m_sCurrentUUID;
    Json::Value m_list;
    Json::Value m_countCopy;
    int m_nLastTab = 1;
    JsonFileHelper m_json;
    std::vector<RefusedEntry> m_refused;
    CDuiString m_madeNewUUID;
    mutable CDuiString m_failedPath;

    CControlUI* m_pCombo = nullptr;
    CControlUI* m_pNameEdit = nullptr;
    CControlUI* m_pMenuLayout = nullptr;
    CControlUI* m_pTabs[9] = {};
    bool m_bTabsGrouped = false;
};
