/*
 * Loads the headset audio library from an SDK folder beside the program, resolves its exported
 * calls into the process-wide CAudioSdk, and parses the wide-character text the library answers
 * with. Start runs the needed order: load, ConfLibInit, CreateDeviceList, a playback count check,
 * then SelectAudioDevices, which picks the playback and recording descriptors and fills their
 * feature values. Every wrapper checks m_loaded first, so after a failed load they return -1, 0 or
 * nothing instead of calling through a null pointer. PropertyControl is the single path every
 * named property read or write takes.
 */
#include "devices/headset/AudioSdk.h"

#include "platform/dui/UIMessageBox.h"
#include "platform/win32/files.h"
#include "platform/win32/module.h"

#include <cstring>
#include <cwchar>

namespace {

// Returned by the wrappers that skip the library call while it is not loaded; it is non-zero, so
// callers that check for 0 see a failure.
constexpr int kCallFailed = -1;

// An owner-less box with an empty title; it blocks the calling thread until it is dismissed.
void ShowPlainMessage(const wchar_t* text) { MessageBoxW(nullptr, text, L"", MB_OK); }

template <typename Fn>
Fn Resolve(HMODULE module, const char* name) {
    // GetProcAddress gives null for an export the library lacks; LoadAudioSdk checks the required
    // ones afterwards.
    return reinterpret_cast<Fn>(GetProcAddress(module, name));
}

// Picks the first device of `type` (and `state`, unless negative) from the list.
bool FindDevice(int list, int32_t count, int32_t type, int32_t state, OsConfDevice& found,
                OsConfGetDeviceByIdFn getDeviceById) {
    // Indices run from 0 to count-1 in the library's order, so the first match wins. Each index
    // starts from a zeroed descriptor, so a lookup that fills nothing has type 0 and cannot match
    // the positive types the callers ask for.
    for (int32_t i = 0; i < count; ++i) {
        OsConfDevice device{};
        getDeviceById(list, i, &device);
        // value[1] is the type and value[3] the state, the same fields Type() and State() read;
        // with state -1 only the type is compared.
        if (device.value[1] == type && (state < 0 || device.value[3] == state)) {
            found = device;
            return true;
        }
    }
    return false;
}

}  // namespace

int IsVistaOrLater(DWORD major, DWORD minor) {
    // Example: (6,0) gives 1, (5,2) gives 0 and (5,3) gives 1.
    return major > 5 || (major == 5 && minor > 2) ? 1 : 0;
}

std::wstring AudioSdkPath(const std::wstring& moduleFileName, bool vistaOrLater) {
    std::wstring folder;
    size_t cut = moduleFileName.find_last_of(L"\\/");
    if (cut != std::wstring::npos) folder = moduleFileName.substr(0, cut + 1);
    wchar_t path[MAX_PATH * 2];
    std::swprintf(path, sizeof path / sizeof path[0],
                  vistaOrLater ? L"%lsSDK/x86/vista/osConfLib.dll" : L"%lsSDK/x86/xp/osConfLib.dll",
                  folder.c_str());
    return path;
}

std::vector<std::wstring> SplitWideString(const std::wstring& text, const std::wstring& delimiter) {
    std::vector<std::wstring> pieces;
    size_t at = 0;
    // Runs of delimiters are skipped, so empty pieces never appear. Example: "a,,b," split on ","
    // gives "a" and "b"; an empty text, or one of only delimiters, gives no pieces.
    while (at < text.size()) {
        size_t start = text.find_first_not_of(delimiter, at);
        if (start == std::wstring::npos) break;
        size_t end = text.find_first_of(delimiter, start);
        if (end == std::wstring::npos) end = text.size();
        pieces.push_back(text.substr(start, end - start));
        at = end;
    }
    return pieces;
}

int ParseAudioInt(void* buffer, size_t bytes) {
    auto* text = static_cast<wchar_t*>(buffer);
    // Writes into the caller's buffer, so bytes must be at least one wchar_t. Example: 16 bytes
    // puts the terminator at index 7.
    text[bytes / sizeof(wchar_t) - 1] = L'\0';
    // wcstol skips leading white space and stops at the first non-digit, giving 0 when no number
    // starts the text.
    long v = std::wcstol(text, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int>(v);
}

double ParseAudioFloat(void* buffer, size_t bytes) {
    auto* text = static_cast<wchar_t*>(buffer);
    text[bytes / sizeof(wchar_t) - 1] = L'\0';
    return std::wcstod(text, nullptr);
}

bool ParseAudioFeatures(void* buffer, size_t bytes, int32_t features[3]) {
    auto* text = static_cast<wchar_t*>(buffer);
    text[bytes / sizeof(wchar_t) - 1] = L'\0';
    std::vector<std::wstring> pieces = SplitWideString(text, L",");
    // Example: "a,b,c,d,e,f,g" has seven pieces, and pieces 0, 4 and 6 are "a", "e" and "g".
    // Because empty pieces are dropped, positions count only non-empty fields.
    if (pieces.size() < 7) return false;
    const size_t picked[3] = {0, 4, 6};
    for (int i = 0; i < 3; ++i) {
        std::wstring& piece = pieces[picked[i]];
        // The piece's own storage is passed, with a size that counts its terminator, so the
        // terminator ParseAudioInt writes lands on the string's own.
        features[i] = ParseAudioInt(piece.data(), (piece.size() + 1) * sizeof(wchar_t));
    }
    return true;
}

CAudioSdk& CAudioSdk::Instance() {
    // A function-local static, built on the first call; C++11 makes that initialisation
    // thread-safe.
    static CAudioSdk sdk;
    return sdk;
}

int CAudioSdk::LoadAudioSdk(const std::wstring& moduleFileName) {
    // A second call returns at once and ignores moduleFileName, so the path of the first
    // successful load decides.
    if (m_loaded) return 1;
    std::wstring module = moduleFileName;
    if (module.empty()) {
        wchar_t name[MAX_PATH] = {};
        // A null module handle gives the running program's path; the zeroed buffer leaves an empty
        // name when the call fails.
        GetModuleFileNameW(nullptr, name, MAX_PATH);
        module = name;
    }
    // This system is always the later kind; the older folder stays reachable by version.
    std::wstring path = AudioSdkPath(module, IsVistaOrLater(6, 0) != 0);
    // With a full path, this flag makes the library's own dependencies be searched for in its
    // folder instead of the program's.
    HMODULE library = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    // A failed load returns 0 with m_loaded still false and every pointer unset.
    if (!library) return 0;
    m_init = Resolve<OsConfLibInitFn>(library, "ConfLibInit");
    m_getDeviceById = Resolve<OsConfGetDeviceByIdFn>(library, "GetDeviceById");
    m_propertyControl = Resolve<OsConfPropertyControlFn>(library, "PropertyControl");
    m_registerCallback = Resolve<OsConfRegisterCallbackFn>(library, "RegisterCallbackFunction");
    m_getDeviceCount = Resolve<OsConfGetDeviceCountFn>(library, "GetDeviceCount");
    m_createDeviceList = Resolve<OsConfCreateDeviceListFn>(library, "CreateDeviceList");
    m_uninit = Resolve<OsConfLibUnInitFn>(library, "ConfLibUnInit");
    m_showAsioPanel = Resolve<OsConfVoidFn>(library, "ShowAsioPanel");
    m_playTestSound = Resolve<OsConfVoidFn>(library, "PlayTestSound");
    m_stopTestSound = Resolve<OsConfVoidFn>(library, "StopTestSound");
    m_closeTestSound = Resolve<OsConfVoidFn>(library, "CloseTestSound");
    // A library without one of the calls the program makes would be called through a null
    // pointer later: it counts as missing.
    m_loaded = m_init && m_getDeviceById && m_propertyControl && m_getDeviceCount &&
               m_createDeviceList;
    return m_loaded ? 1 : 0;
}

bool CAudioSdk::Start(const std::wstring& moduleFileName) {
    if (!LoadAudioSdk(moduleFileName)) return false;
    // A failing ConfLibInit only shows the message; the device list is still built and counted.
    if (ConfLibInit() != 0) ShowPlainMessage(L"ConfLibInit called failed!");
    CreateDeviceList();
    // With no playback device, start-up ends before any device is chosen, and the page skips the
    // defaults and the first read.
    if (GetDeviceCount(OSCONF_LIST_PLAYBACK) < 1) return false;
    SelectAudioDevices();
    return true;
}

int CAudioSdk::ConfLibInit() { return m_loaded ? m_init() : kCallFailed; }

int CAudioSdk::CreateDeviceList() { return m_loaded ? m_createDeviceList() : kCallFailed; }

int32_t CAudioSdk::GetDeviceCount(int list) {
    int32_t count = 0;
    if (m_loaded) m_getDeviceCount(list, &count);
    // A negative count, or no call at all while unloaded, reads as 0.
    return count < 0 ? 0 : count;
}

void CAudioSdk::SelectAudioDevices() {
    if (!m_loaded) return;
    int32_t count = GetDeviceCount(OSCONF_LIST_PLAYBACK);
    OsConfDevice found{};
    // Types are tried in this order, each with state 1, and the first type that has a device wins.
    // A type-1 device therefore beats a type-12 device that comes earlier in the list.
    for (int32_t type : {1, 12, 7, 4}) {
        if (FindDevice(OSCONF_LIST_PLAYBACK, count, type, 1, found, m_getDeviceById)) {
            m_playback.descriptor = found;
            break;
        }
    }
    count = GetDeviceCount(OSCONF_LIST_RECORDING);
    // Any state is accepted for the recording device; when there is no type-2 device, m_recording
    // keeps its earlier descriptor.
    if (FindDevice(OSCONF_LIST_RECORDING, count, 2, -1, found, m_getDeviceById))
        m_recording.descriptor = found;
    // Both records are queried even when no device was found for one; QueryAudioFeatures returns
    // early when the type is below 1.
    QueryAudioFeatures(m_recording);
    QueryAudioFeatures(m_playback);
}

void CAudioSdk::QueryAudioFeatures(AudioDeviceRecord& record) {
    // A record without a found device has type 0 and is skipped, so its features stay as they
    // were.
    if (record.Type() < 1) return;
    // The buffer is twice the page's buffer size and zeroed, so a shorter text ends at its first
    // zero and a full one ends at the terminator ParseAudioFeatures writes in its last character.
    std::vector<unsigned char> buffer(2 * kAudioBufferBytes, 0);
    void* value = buffer.data();
    // The library gets the address of the buffer pointer and no parameter buffer; a non-zero
    // result leaves the features unchanged and shows no message.
    if (PropertyControl(record, L"GetSupportFeature", &value, nullptr, OSCONF_READ) != 0) return;
    if (!ParseAudioFeatures(buffer.data(), buffer.size(), record.features))
        ShowPlainMessage(L"UpdateAPOAvailable failed!");
}

int CAudioSdk::PropertyControl(const AudioDeviceRecord& record, const wchar_t* name, void** value,
                               void** param, int direction) {
    if (!m_loaded) return kCallFailed;
    // The descriptor goes back exactly as the library reported it.
    return m_propertyControl(record.descriptor, name, value, param, direction);
}
