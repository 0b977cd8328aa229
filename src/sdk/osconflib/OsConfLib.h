// The headset's audio configuration library: the declarations the program binds to by name at
// run time and the stand-in exports. Everything crosses as C types.
//
// A device is named by a descriptor of four 32-bit values that the caller hands back unchanged:
// [0] device id, [1] type (1 speakers/headphones, 2 microphone, 4, 7, 12 other outputs),
// [2] unused, [3] state (1 active). Lists: 0 playback, 1 recording.
//
// PropertyControl(descriptor, name, &valueBuffer, &paramBuffer or NULL, direction):
// - direction 0 reads: the value is written into the value buffer as wide decimal text
//   (a number, or the comma-separated pieces of "GetSupportFeature"), terminated;
// - direction 1 writes: the value buffer starts with the value itself, a float for
//   "VolumeScalarControl" and "AAVolumeScalarControl" (0.0 to 1.0), an int32 otherwise;
// - the parameter buffer, where given, starts with an int32 channel (or a three-int32 record).
// Value buffers hold at least 1024 bytes. Every call returns 0 on success; a read or write of an
// unknown property or descriptor, a read-only property written or a value out of range fails.
#pragma once

#include <stdint.h>
#include <wchar.h>

#define OSCONF_LIST_PLAYBACK 0
#define OSCONF_LIST_RECORDING 1
#define OSCONF_READ 0
#define OSCONF_WRITE 1
// Bytes a caller's value buffer holds at least; the library writes no more.
#define OSCONF_VALUE_BYTES 1024

typedef struct OsConfDevice {
    int32_t value[4];
} OsConfDevice;

extern "C" {
int ConfLibInit(void);
int ConfLibUnInit(void);
int CreateDeviceList(void);
int GetDeviceCount(int list, int32_t* count);
int GetDeviceById(int list, int index, OsConfDevice* device);
int PropertyControl(OsConfDevice device, const wchar_t* name, void** value, void** param,
                    int direction);
int RegisterCallbackFunction(void (*callback)(int event, void* context), void* context);
int ShowAsioPanel(void);
int PlayTestSound(void);
int StopTestSound(void);
int CloseTestSound(void);
}

// The same entry points as the program holds them after resolving by name.
typedef int (*OsConfLibInitFn)(void);
typedef int (*OsConfLibUnInitFn)(void);
typedef int (*OsConfCreateDeviceListFn)(void);
typedef int (*OsConfGetDeviceCountFn)(int, int32_t*);
typedef int (*OsConfGetDeviceByIdFn)(int, int, OsConfDevice*);
typedef int (*OsConfPropertyControlFn)(OsConfDevice, const wchar_t*, void**, void**, int);
typedef int (*OsConfRegisterCallbackFn)(void (*)(int, void*), void*);
typedef int (*OsConfVoidFn)(void);
