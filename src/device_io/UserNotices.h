// What a page or panel could not read or write, for the main window to tell the user.
//
// A page or panel posts a notice where the failure happens: a language text id and the paths
// that the text's "%s" marks stand for, in order. The main window takes the notices after the
// action or binding that posted them and shows each once in its message box. A notice equal to
// one still waiting is not queued twice. Any thread may post; the wake-up runs on the posting
// thread and must only post a message.
#pragma once

#include <filesystem>
#include <functional>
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

}  // namespace user_notices
