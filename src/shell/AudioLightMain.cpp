// The main window's audio-light styles and its exchanges with the outside windows.
#include "device_io/JsonFileHelper.h"
#include "device_io/UserFile.h"
#include "devices/JunovaUSBDevice.h"
#include "shell/MainWnd.h"
#include "shell/ShellMessages.h"
#include "shell/StoreFiles.h"

namespace shell {

namespace {

// Keeps the audio-light styles as the "Device" member of a user JSON file and exchanges data with
// two outside windows. LoadAudioLightStyles and ResetAudioLightStyles fill m_audio.document,
// falling back to a template's "Device" and writing it into the user file when allowed.
// ReadAudioLightStyles and StoreAudioLightStyles move styles between that document and
// m_audio.styles. SaveAudioFile writes the document to m_audio.filePath, which only the load sets,
// so a save before the load writes nothing. Outgoing data leaves as WM_COPYDATA blocks tagged by
// the kinds below; incoming helper blocks fill m_audio.spectrum and go to the first keyboard page.
constexpr ULONG_PTR kVazoDovuData = 5;
// Tags on incoming helper blocks: HandleAudioLightMessage decodes levels into
// m_audio.spectrum.levels and values into m_audio.spectrum.values.
constexpr ULONG_PTR kHelperLevels = 1;
constexpr ULONG_PTR kHelperValues = 2;
constexpr ULONG_PTR kStyleColorData = 10;

std::wstring TemplatePath() { return GetDefaultDataFolder() + L"AudioFile" + L".json"; }
std::wstring UserAudioPath() { return UserDataFile(L"AudioFile.json"); }

// The result points into doc, so it must not outlive doc or a change to it; it is null for a
// non-object document or one without "Device".
const Json::Value* DeviceMember(const Json::Value& doc)
{
    return doc.isObject() && doc.isMember("Device") ? &doc["Device"] : nullptr;
}

// The file is written whole and renamed into place, so a failed write leaves the old one as it
// was; the user is told as user_notices::FailureMemory rules.
void WriteTold(const std::wstring& path, const Json::Value& doc, user_notices::FailureMemory& told)
{
    const CDuiString file(path.c_str());
    // A nonzero result from WriteJsonFile is the failure code; zero counts as success.
    if (const int err = JsonFileHelper().WriteJsonFile(path.c_str(), doc)) {
        DebugOutput((L"AudioFile.json write failed: " + std::to_wstring(err)).c_str());
        user_notices::NoteFailedSave();
        told.Tell(L"audio_save_erro_text", file);
        return;
    }
    // A successful write lets told forget any earlier failure recorded for this file.
    told.Forget(file);
}

// Whether the user file may be written: an unusable one is kept aside first, and one that
// cannot be moved is never written over.
bool MayReplace(const std::wstring& path, StoreFile found)
{
    return found != StoreFile::Unusable || user_file::SetAside(CDuiString(path.c_str())) == user_file::Aside::Kept;
}

HWND FindAudioHelper() { return FindWindowW(kAudioHelperClass, kAudioHelperTitle); }

bool SendTimed(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR answer = 0;
    // SMTO_BLOCK holds this thread until the window answers or kOutsideSendTimeoutMs passes; the
    // answer itself is dropped, and a zero return reports false.
    if (SendMessageTimeoutW(hwnd, msg, wParam, lParam, SMTO_BLOCK, kOutsideSendTimeoutMs, &answer) != 0) return true;
    DebugOutput(L"outside window did not answer in time");
    return false;
}

bool SendBlock(HWND to, HWND from, ULONG_PTR kind, std::vector<std::uint8_t>& block)
{
    // cds points into block, so block must stay alive until SendTimed returns.
    COPYDATASTRUCT cds{kind, static_cast<DWORD>(block.size()), block.data()};
    return SendTimed(to, WM_COPYDATA, reinterpret_cast<WPARAM>(from), reinterpret_cast<LPARAM>(&cds));
}

}  // namespace

// Sorts the file three ways: Nothing when Inspect finds none, Usable for an object whose "Device"
// is absent or an object, Unusable otherwise. For an object whose "Device" is, say, a string, doc
// keeps its other members so a later write preserves them.
StoreFile ReadAudioFile(const std::wstring& path, Json::Value& doc)
{
    switch (user_file::Inspect(CDuiString(path.c_str()), doc)) {
    case user_file::Found::Nothing:
        return StoreFile::Nothing;
    case user_file::Found::Object: {
        const Json::Value device = doc.get("Device", Json::Value());
        if (device.isNull() || device.isObject()) return StoreFile::Usable;
        // The styles are the broken part: the file's other members stay.
        doc.removeMember("Device");
        return StoreFile::Unusable;
    }
    default:
        return StoreFile::Unusable;
    }
}

void CMainWnd::SetAudioFilePath(const CDuiString& path)
{
    // An empty path keeps the previous one, so SaveAudioFile keeps its target, or stays a no-op
    // before any load.
    if (!path.IsEmpty()) m_audio.filePath = path;
}

// The path is recorded before the fallback, so a later SaveAudioFile writes the user file even
// when the styles came from the template. With neither file usable the document stays null and
// default styles are sent. The read styles go to the helper window if it is open.
void CMainWnd::LoadAudioLightStyles()
{
    const std::wstring user = UserAudioPath();
    JsonFileHelper files;
    Json::Value userDoc;
    const StoreFile found = ReadAudioFile(user, userDoc);
    // A Usable object without "Device" also yields null here and so takes the template path.
    const Json::Value* device = found == StoreFile::Usable ? DeviceMember(userDoc) : nullptr;
    m_audio.document = device != nullptr ? *device : Json::Value();
    SetAudioFilePath(CDuiString(user.c_str()));
    if (m_audio.document.isNull()) {
        const Json::Value templ = files.LoadJsonFile(TemplatePath().c_str());
        const Json::Value* templDevice = DeviceMember(templ);
        if (templDevice != nullptr) {
            if (MayReplace(user, found)) {
                // userDoc is an object when the file exists but lacked a usable "Device"; for a
                // missing file the whole template is written.
                if (userDoc.isObject()) {
                    // The file's other members are the user's: only "Device" comes from the template.
                    userDoc["Device"] = *templDevice;
                    WriteTold(user, userDoc, m_audio.told);
                } else {
                    WriteTold(user, templ, m_audio.told);
                }
            }
            m_audio.document = *templDevice;
        }
    }
    SendStyleColor(ReadAudioLightStyles());
}

// Without "AudioLightInfo", default-constructed styles replace m_audio.styles, so the cache
// follows the document.
AudioLightStyles CMainWnd::ReadAudioLightStyles()
{
    AudioLightStyles styles;
    if (m_audio.document.isObject() && m_audio.document.isMember("AudioLightInfo")) {
        styles = ReadAudioLightInfo(m_audio.document["AudioLightInfo"]);
    }
    m_audio.styles = styles;
    return styles;
}

// Changes memory only; nothing reaches disk until SaveAudioFile. A non-object document becomes an
// empty object first.
void CMainWnd::StoreAudioLightStyles(AudioLightStyles styles)
{
    m_audio.styles = styles;
    if (!m_audio.document.isObject()) m_audio.document = Json::Value(Json::objectValue);
    m_audio.document["AudioLightInfo"] = MakeAudioLightInfo(styles);
}

// Replaces the user's styles whether or not they were usable. When MayReplace refuses, the file
// and m_audio.document stay and only the cache is re-read; nothing is sent to the helper.
void CMainWnd::ResetAudioLightStyles()
{
    const std::wstring user = UserAudioPath();
    JsonFileHelper files;
    Json::Value userDoc;
    const StoreFile found = ReadAudioFile(user, userDoc);
    const Json::Value templ = files.LoadJsonFile(TemplatePath().c_str());
    const Json::Value* templDevice = DeviceMember(templ);
    if (templDevice == nullptr) {
        // Without a template the user's file stays as it is.
        DebugOutput(L"AudioFile template missing: styles not reset");
    } else if (MayReplace(user, found)) {
        if (userDoc.isObject()) {
            userDoc["Device"] = *templDevice;
            WriteTold(user, userDoc, m_audio.told);
        } else {
            WriteTold(user, templ, m_audio.told);
        }
        m_audio.document = *templDevice;
    }
    ReadAudioLightStyles();
}

// Re-reads the file at write time so members other than "Device" survive; a missing or non-object
// file becomes a new object holding only "Device".
void CMainWnd::WriteDeviceMember(const Json::Value& value, const CDuiString& path)
{
    const std::wstring file = path.GetData();
    Json::Value doc;
    if (!MayReplace(file, ReadAudioFile(file, doc))) return;
    if (!doc.isObject()) doc = Json::Value(Json::objectValue);
    doc["Device"] = value;
    WriteTold(file, doc, m_audio.told);
}

void CMainWnd::SaveAudioFile()
{
    if (m_audio.filePath.IsEmpty()) return;
    WriteDeviceMember(m_audio.document, m_audio.filePath);
}

void CMainWnd::SendVazoDovuData()
{
    HWND peer = FindWindowW(nullptr, L"VazoDovu");
    if (peer == nullptr) return;
    std::vector<std::uint8_t> block = MakeVazoDovuBlock();
    SendBlock(peer, m_hWnd, kVazoDovuData, block);
}

void CMainWnd::SendStyleColor(AudioLightStyles styles)
{
    HWND helper = FindAudioHelper();
    if (helper == nullptr) return;
    std::vector<std::uint8_t> block = MakeStyleColorBlock(styles);
    SendBlock(helper, m_hWnd, kStyleColorData, block);
    DebugOutput(L"2222222222");
}

bool CMainWnd::SendToAudioHelper(WPARAM wParam, LPARAM lParam)
{
    // A zero id means no message id is known: nothing is sent and the call reports false.
    const UINT id = Messages().audioHelper.load();
    HWND helper = id != 0 ? FindAudioHelper() : nullptr;
    return helper != nullptr && SendTimed(helper, id, wParam, lParam);
}

void CMainWnd::StopAudioHelper()
{
    // The flag is set before any send, so this runs once even when the helper never answers.
    if (m_audio.helperStopped) return;
    m_audio.helperStopped = true;
    // One time-out means the helper is stuck: the rest would only wait again.
    for (WPARAM step : {2, 4, 5}) {
        if (!SendToAudioHelper(step, 0)) break;
    }
}

// Claims the device-query message and every WM_COPYDATA, returning true even for empty, unknown or
// undecodable blocks; other messages return false for the caller. result is always 0.
bool CMainWnd::HandleAudioLightMessage(UINT uMsg, WPARAM, LPARAM lParam, LRESULT& result)
{
    result = 0;
    const UINT query = Messages().deviceQuery.load();
    if (query != 0 && uMsg == query) {
        SendVazoDovuData();
        return true;
    }
    if (uMsg != WM_COPYDATA) return false;
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (cds == nullptr || cds->cbData == 0) return true;
    AudioSpectrumState& s = m_audio.spectrum;
    if (cds->dwData == kHelperLevels) {
        // Processing runs only when DecodeInt32Block accepts the block for the array's fixed size.
        if (DecodeInt32Block(cds->lpData, cds->cbData, s.levels.data(), s.levels.size())) ProcessAudioSpectrum();
    } else if (cds->dwData == kHelperValues) {
        if (DecodeInt32Block(cds->lpData, cds->cbData, s.values.data(), s.values.size())) ProcessAudioValues();
    }
    return true;
}

// Counts claimed entries that are present and of kind 1 or 9, 0 without a device table, and hands
// the count to ProcessAudioLevels; a false result sends nothing, otherwise the 500 values go to
// the first keyboard page only.
void CMainWnd::ProcessAudioSpectrum()
{
    int keyboards = 0;
    if (m_devices) {
        for (int index : m_devices->ClaimedEntries()) {
            const std::optional<DeviceRecord> e = m_devices->Entry(index);
            if (e && e->Present == 1 && (e->DeviceKind == 1 || e->DeviceKind == 9)) ++keyboards;
        }
    }
    std::array<std::int32_t, 500> spectrum{};
    if (!ProcessAudioLevels(m_audio.spectrum, keyboards, spectrum)) return;
    const std::vector<CJunovaUSBDevice*> pages = PagesOfKind(1);
    if (!pages.empty()) pages.front()->SetAudioSpectrum(spectrum.data(), 500);
}

void CMainWnd::ProcessAudioValues()
{
    const std::vector<CJunovaUSBDevice*> pages = PagesOfKind(1);
    // Passes six values, so AudioSpectrumState's values array must hold at least six.
    if (!pages.empty()) pages.front()->SetAudioValues(m_audio.spectrum.values.data(), 6);
}

}  // namespace shell
