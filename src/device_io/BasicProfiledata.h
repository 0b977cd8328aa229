// Typed access to the profile a device page shows, and the files behind it.
//
// The current profile is "Device"[profile index] of the user document, held in memory as JSON;
// setters change it in memory and Save writes it back into the document, keeping every other
// member of the document. A user document that cannot be read is never written over: it is
// renamed aside (TakeSetAsideDocuments tells the caller) and the profile restarts from the
// template. The user hears of it through user_notices, as of a failed save: told every time for
// a user's action, once per file for the program's own saves (user_notices::FailureMemory).
// Every operation takes the object's lock, so the light thread may read while the UI thread
// changes the profile.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include <json/value.h>

#include "device_io/JsonFileHelper.h"
#include "device_io/LightInfoRecord.h"
#include "device_io/ProfileTypes.h"
#include "device_io/UserNotices.h"
#include "platform/dui/CDuiString.h"

// A user document that could not be read, and the name it was kept under. keptAs is empty
// when it could not be moved: it was then left as it is and is not written until it can be.
struct SetAsideDocument {
    CDuiString original;
    CDuiString keptAs;
};

class CBasicProfiledata {
public:
    CBasicProfiledata();
    virtual ~CBasicProfiledata() = default;
    CBasicProfiledata(const CBasicProfiledata&) = delete;
    CBasicProfiledata& operator=(const CBasicProfiledata&) = delete;

    // Paths. An empty path leaves the default and user paths unchanged.
    void SetDefaultPath(const CDuiString& path);
    void SetUserPath(const CDuiString& path);
    // No user document: loads give the template in memory and saves fail with ENOENT.
    void ClearUserPath();
    CDuiString GetUserPath() const;
    void SetConfigPath(const CDuiString& path);
    CDuiString GetConfigPath() const;
    // Folder of the model's own light files; when empty, the folder of the config document.
    void SetUserFolder(const CDuiString& folder);
    CDuiString GetUserFolder() const;
    // Index of "Device" used; values outside [0, 4095] are ignored.
    void SetProfileIndex(int index);

    // Which row of the config document lists this model's light effects (the default-light
    // index), and the first user effect number: effects below it read the entry of their own
    // number, the user effects count from entry 0. Until a row is set, the profile index is used.
    void SetLightRow(int row, int firstUserEffect = 0);

    Json::Value LoadProfile(const CDuiString& path);
    Json::Value LoadOtherProfile(const CDuiString& path);

    // The saves return 0 when the document was written, else an errno value and the file is
    // as it was: WriteJsonFile's error, ENOENT without a path, EROFS for the template (never
    // written), EIO when an unreadable document there could not be set aside (so it is not
    // written over), EINVAL for a profile index without a place in the document.
    virtual int Save();
    virtual int SaveProfile(Json::Value profile, const CDuiString& path);
    virtual int SaveOtherProfile(const CDuiString& path);
    virtual int WriteDocument(Json::Value document, const CDuiString& path);

    // Unreadable user documents kept aside since the last call, oldest first.
    std::vector<SetAsideDocument> TakeSetAsideDocuments();

    // A copy of the current profile (null when there is none).
    Json::Value GetCurrentProfile() const;

    LightInfoRecord GetLightInfo();
    void SetLightInfo(LightInfoRecord info);
    AudioLightSetting GetAudioLightInfo();
    void SetAudioLightInfo(AudioLightSetting info);
    std::vector<LightInfoRecord> GetLightList();

    std::vector<KeyInfo> GetKeyAssignments();
    std::vector<KeyInfo> GetOtherKeyAssignments();
    void SetKeyAssignment(std::vector<KeyInfo> keys);
    void SetOtherKeyAssignment(std::vector<KeyInfo> keys);

    Json::Value LoadConfigDocument(const CDuiString& path);
    std::vector<LightStep> LoadLightFile();

    // Gives a model's user folder the shipped user light effects: when the folder has no
    // config document named configName (e.g. "pelmo_light.config"), copies the template
    // folder's one and every light file it names (plain names only). Never replaces a file.
    // Returns the number of files copied.
    static int InstallUserLights(const CDuiString& templateFolder, const CDuiString& userFolder,
                                 const CDuiString& configName);

protected:
    // Subclasses read and change the current profile under this lock.
    mutable std::recursive_mutex m_lock;
    Json::Value& CurrentProfile() { return m_currentProfile; }
    // The profile object of the template document, or null.
    Json::Value TemplateProfile();
    JsonFileHelper& FileHelper() { return m_fileHelper; }

private:
    struct CachedDocument {
        CDuiString path;
        Json::Value document;
    };

    // The template is read only, whichever operation is handed its path.
    bool IsDefaultDocument(const CDuiString& path) const;
    Json::Value LoadInto(const CDuiString& path, Json::Value& profile, CachedDocument& cache);
    // Reads a user document; an unusable one is set aside and what can be kept is returned.
    // blocked: it was unusable and could not be moved, so it must not be written.
    Json::Value ReadUserDocument(const CDuiString& path, bool& blocked);
    // SaveProfile without the notices.
    int WriteProfile(Json::Value profile, const CDuiString& path);
    // Posts the notice about path as user_notices::FailureMemory rules.
    void Tell(const wchar_t* textId, const CDuiString& path);
    static std::vector<KeyInfo> ReadKeyList(Json::Value& profile);
    static void WriteKeyList(Json::Value& profile, const std::vector<KeyInfo>& keys);

    CDuiString m_userPath;
    CDuiString m_defaultPath;
    LightInfoRecord m_lastLightInfo{};
    AudioLightSetting m_lastAudioLight{};
    std::vector<LightInfoRecord> m_lastLightList;
    Json::Value m_currentProfile;
    JsonFileHelper m_fileHelper;
    Json::Value m_otherProfile;
    CDuiString m_configPath;
    std::vector<LightStep> m_lastLightSteps;
    Json::Value m_configDocument;
    std::vector<KeyInfo> m_lastKeys;
    std::vector<KeyInfo> m_lastOtherKeys;
    int m_profileIndex = 0;

    CDuiString m_userFolder;
    int m_lightRow = -1;
    int m_firstUserEffect = 0;
    CachedDocument m_currentDocument;
    CachedDocument m_otherDocument;
    std::vector<SetAsideDocument> m_setAside;
    user_notices::FailureMemory m_told;
};
