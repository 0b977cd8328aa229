// CShootControlUI: the recoil pattern editor of the mouse page. Four guns of 30 bullets; each
// bullet is six macro events (a left click, a move along X and one along Y, and a pause) in the
// gun's file "ShootData_<n>.Shoot" of the user folder. Every change is stored at once; the file
// can be imported, exported and reset from the default folder. Files are written whole and
// renamed into place; a file that would not be usable is never imported. A user file that
// cannot be read is never written over: it is kept under a new name (or left where it is) and
// the user is told through user_notices.
#pragma once

#include "device_io/JsonFileHelper.h"
#include "platform/dui/UILayouts.h"

class CShootControlUI : public CHorizontalLayoutUI {
public:
    static constexpr int kGunCount = 4;
    static constexpr int kBulletCount = 30;
    static constexpr int kEventsPerBullet = 6;
    static constexpr int kMaxEvents = kBulletCount * kEventsPerBullet;

    CShootControlUI() = default;
    ~CShootControlUI() override;
    static CControlUI* CreateControl();

    void SetUserFolder(const CDuiString& folder) { m_userFolder = folder; }
    void SetDefaultFolder(const CDuiString& folder) { m_defaultFolder = folder; }
    // Gives every gun whose user file is missing or empty its default file. A file that cannot
    // be read is kept aside first ("<name>.unreadable-<n>") and then replaced by the default; one
    // that cannot be moved, or is no plain file, is left alone.
    void InitControls();

    void SelectGun(int gun);
    int GetGunIndex() const { return m_gun; }
    void SelectBullet(int bullet);
    int GetBulletIndex() const { return m_bullet; }
    void PrevBullet() { SelectBullet(m_bullet - 1); }
    void NextBullet() { SelectBullet(m_bullet + 1); }
    void LoadGun() { ReadBullet(m_gun, m_bullet); }
    void ReadBullet(int gun, int bullet);
    // False when the file could not be written, or exists and cannot be read (it is then
    // unchanged and the user is told). A missing or empty file gets a new document.
    bool SaveBullet() { return WriteBullet(m_gun, m_bullet); }
    bool WriteBullet(int gun, int bullet);
    // Show the direction the option now gives and store the bullet with it.
    void UpdateXDirectionText();
    void UpdateYDirectionText();

    // False for an empty path, a source that cannot be read, a file that is no recoil file (on
    // import) or a failed write; the target is then as it was.
    bool ImportShootFile(const CDuiString& path);
    bool ExportShootFile(const CDuiString& path);
    bool ResetShootFile() { return CopyDefaultShootFile(m_gun); }
    bool CopyDefaultShootFile(int gun);

    CDuiString GetShootFilePath(int gun) const;
    // A recoil file as an import accepts it: an object whose "Events" is an array of at most
    // 180 entries, each null or an object with integer "Button", "Type" and "Delay".
    static bool IsValidShootDocument(const Json::Value& document);

private:
    void ShowDirection(bool x, bool selected);
    bool CopyFileWhole(const CDuiString& from, const CDuiString& to, bool checkRecoil);

    JsonFileHelper m_json;
    CDuiString m_userFolder;
    CDuiString m_defaultFolder;
    int m_gun = 0;
    int m_bullet = -1;
};
