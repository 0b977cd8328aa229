// The program's side of the headset's audio library: finding and loading it beside the program,
// resolving its entry points, choosing the playback and recording devices it reports and the one
// property call form every audio setting goes through. UI thread only.
#pragma once

#include "sdk/osconflib/OsConfLib.h"

#include "platform/win32/wintypes.h"

#include <cstdint>
#include <string>
#include <vector>

// A device the library reported: its descriptor (handed back unchanged) and three values of its
// "GetSupportFeature" text (pieces 0, 4 and 6).
struct AudioDeviceRecord {
    OsConfDevice descriptor{};
    int32_t features[3] = {0, 0, 0};

    int32_t Type() const { return descriptor.value[1]; }
    int32_t State() const { return descriptor.value[3]; }
};

// Feature value 0 of the recording device: the voice changer is there.
inline constexpr int32_t kAudioFeatureMagicVoice = 0x20000;
// Bytes of each property buffer the page keeps.
inline constexpr size_t kAudioBufferBytes = OSCONF_VALUE_BYTES;

// 1 for a major version above 5, or 5 with a minor version above 2.
int IsVistaOrLater(DWORD major, DWORD minor);
// The library's path: the program folder (the module file name cut after its last `\` or `/`)
// and the folder of the system version.
std::wstring AudioSdkPath(const std::wstring& moduleFileName, bool vistaOrLater);
// The non-empty pieces of `text` between any of the `delimiter` characters.
std::vector<std::wstring> SplitWideString(const std::wstring& text, const std::wstring& delimiter);
// The number at the start of a library answer in `buffer` (`bytes` long): the last character is
// made a terminator first, so a text the library left unterminated still ends inside the buffer.
int ParseAudioInt(void* buffer, size_t bytes);
double ParseAudioFloat(void* buffer, size_t bytes);
// Feature values 0, 4 and 6 of a "GetSupportFeature" answer; false (values left) for fewer than
// seven pieces.
bool ParseAudioFeatures(void* buffer, size_t bytes, int32_t features[3]);

class CAudioSdk {
public:
    // The process-wide binding (the library is loaded once and never freed).
    static CAudioSdk& Instance();

    // 1 when the library was loaded from beside the program (or `moduleFileName` when given)
    // and the entry points the program calls were found; else 0 and nothing will be called.
    int LoadAudioSdk(const std::wstring& moduleFileName = L"");
    bool IsLoaded() const { return m_loaded; }

    // The page's start-up: load, initialise (a failure is shown and the sequence goes on), list
    // the devices and, with a playback device, choose both. True when devices were chosen and
    // the page may default and read the properties.
    bool Start(const std::wstring& moduleFileName = L"");

    // The start-up calls; each does nothing and fails while the library is not loaded.
    int ConfLibInit();
    int CreateDeviceList();
    int32_t GetDeviceCount(int list);
    // Fills the playback and recording records and their feature values.
    void SelectAudioDevices();
    // The record's feature values from "GetSupportFeature"; a text of fewer than seven pieces
    // shows "UpdateAPOAvailable failed!" and leaves them.
    void QueryAudioFeatures(AudioDeviceRecord& record);

    // One property call: 0 on success. Fails without a call while the library is not loaded.
    int PropertyControl(const AudioDeviceRecord& record, const wchar_t* name, void** value,
                        void** param, int direction);

    AudioDeviceRecord m_playback;
    AudioDeviceRecord m_recording;

private:
    bool m_loaded = false;
    OsConfLibInitFn m_init = nullptr;
    OsConfGetDeviceByIdFn m_getDeviceById = nullptr;
    OsConfPropertyControlFn m_propertyControl = nullptr;
    OsConfRegisterCallbackFn m_registerCallback = nullptr;
    OsConfGetDeviceCountFn m_getDeviceCount = nullptr;
    OsConfCreateDeviceListFn m_createDeviceList = nullptr;
    OsConfLibUnInitFn m_uninit = nullptr;
    OsConfVoidFn m_showAsioPanel = nullptr;
    OsConfVoidFn m_playTestSound = nullptr;
    OsConfVoidFn m_stopTestSound = nullptr;
    OsConfVoidFn m_closeTestSound = nullptr;
};
