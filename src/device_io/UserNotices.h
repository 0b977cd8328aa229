// What a page or panel could not read or write, for the main window to tell the user.
//
// A page or panel posts a notice where the failure happens: a language text id and the paths
// that the text's "%s" marks stand for, in order. The main window takes the notices after the
// action or binding that posted them and shows each once in its message box. A notice equal to
// one still waiting is not queued twice. Any thread may post; the wake-up runs on the posting
// thread and must only post a message.
//
// A save that fails is told by who runs it. One made for a user's action (the main window holds
// a UserAction while it runs one, on its own thread) is told every time, once per action: the
// user changed something that is now lost. One the program makes by itself (at a page's opening,
// on a device's report) is told at most once per file until a save there works again.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/dui/CDuiString.h"

struct UserNotice {
    std::wstring textId;
    std::vector<std::wstring> args;
    bool operator==(const UserNotice&) const = default;
};

namespace user_notices {

void Post(const wchar_t* textId, std::vector<std::wstring> args = {});
// One path, shown as ShownPath gives it.
void PostPath(const wchar_t* textId, const CDuiString& path);
// Every waiting notice, oldest first; the queue is then empty.
std::vector<UserNotice> Take();
// Called after every post; the main window sets it while it exists (null: nobody is woken).
void SetWaker(std::function<void()> waker);

// A path as the user finds it on the disk ('/' between the names).
std::wstring ShownPath(const CDuiString& path);
std::wstring ShownPath(const std::filesystem::path& path);

// The text with each "%s" replaced by the next argument (the text is never a format).
std::wstring Compose(const std::wstring& text, const std::vector<std::wstring>& args);

// Marks the user's action on this thread from construction to destruction. Nested ones belong
// to the outermost, so what it runs is one action.
class UserAction {
public:
    UserAction();
    ~UserAction();
    UserAction(const UserAction&) = delete;
    UserAction& operator=(const UserAction&) = delete;
};

// The program's own work met inside a user's action (a device's report while the action's box
// runs its message loop): its saves count as the program's own.
class ProgramWork {
public:
    ProgramWork();
    ~ProgramWork();
    ProgramWork(const ProgramWork&) = delete;
    ProgramWork& operator=(const ProgramWork&) = delete;

private:
    unsigned m_action;
    int m_depth;
};

// The number of the user's action running on this thread, 0 when none (each action has its own).
unsigned CurrentAction();

// Saves that failed on this thread, told or not; a caller compares two readings to learn whether
// a save it started failed.
unsigned long FailedSaves();
void NoteFailedSave();

// Which failures about which files were told, for the rule above. The owner's lock covers it.
class FailureMemory {
public:
    // Posts the notice unless it was told within this same action or, outside any action, at all
    // since the file was last forgotten.
    void Tell(const wchar_t* textId, const CDuiString& path);
    bool Told(const wchar_t* textId, const CDuiString& path) const;
    // A save there worked: every notice about the file is news again.
    void Forget(const CDuiString& path);

private:
    // textId, a line end, the path -> the action it was told in (0: none).
    std::map<std::wstring, unsigned> m_told;
};

}  // namespace user_notices
