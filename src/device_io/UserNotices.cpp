/*
 * Keeps a process-wide queue of notices for the user and tracks, per thread, which user action is
 * running, so repeated failures are reported once per action. Post queues a notice and calls the
 * registered waker, and Take hands the whole queue to whoever shows it. UserAction and ProgramWork
 * are scoped guards that set and clear the thread's current action. FailureMemory uses that action
 * to decide whether a failure is told again.
 */
#include "device_io/UserNotices.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "device_io/ProfileValue.h"

namespace user_notices {
namespace {

struct Board {
    std::mutex lock;
    std::vector<UserNotice> waiting;
    std::function<void()> waker;
};

std::atomic<unsigned> g_lastAction{0};
thread_local unsigned t_action = 0;  // the outermost running action, 0 for none
thread_local int t_depth = 0;
thread_local unsigned long t_failedSaves = 0;

std::wstring Key(const wchar_t* textId, const CDuiString& path)
{
    // Joins text id and path with a newline; Forget relies on the path being the key's tail after
    // that newline.
    return std::wstring(textId ? textId : L"") + L"\n" + path.Str();
}

Board& TheBoard() {
    static Board board;
    return board;
}

}  // namespace

void Post(const wchar_t* textId, std::vector<std::wstring> args) {
    Board& board = TheBoard();
    std::function<void()> wake;
    {
        std::lock_guard guard(board.lock);
        UserNotice notice{textId ? textId : L"", std::move(args)};
        // A notice equal in text id and arguments to one still waiting is not queued twice.
        if (std::find(board.waiting.begin(), board.waiting.end(), notice) == board.waiting.end())
            board.waiting.push_back(std::move(notice));
        wake = board.waker;
    }
    // Called outside the lock, so a waker that itself calls Take or Post does not block on the
    // non-recursive mutex.
    if (wake) wake();
}

void PostPath(const wchar_t* textId, const CDuiString& path) { Post(textId, {ShownPath(path)}); }

std::wstring ShownPath(const CDuiString& path) { return ShownPath(profile_value::ToFsPath(path)); }

std::wstring ShownPath(const std::filesystem::path& path) {
    return profile_value::FromFsPath(path.lexically_normal()).Str();
}

std::vector<UserNotice> Take() {
    Board& board = TheBoard();
    std::lock_guard guard(board.lock);
    std::vector<UserNotice> out;
    out.swap(board.waiting);
    return out;
}

void SetWaker(std::function<void()> waker) {
    Board& board = TheBoard();
    std::lock_guard guard(board.lock);
    board.waker = std::move(waker);
}

std::wstring Compose(const std::wstring& text, const std::vector<std::wstring>& args) {
    std::wstring out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'%' && i + 1 < text.size() && text[i + 1] == L's') {
            // A missing argument gives empty text: "%s and %s" with only "a" gives "a and ".
            out += next < args.size() ? args[next] : std::wstring();
            ++next;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

UserAction::UserAction()
{
    if (t_depth++ == 0) {
        unsigned next = g_lastAction.fetch_add(1) + 1;
        // Skips 0 when the counter wraps, since 0 means no action.
        if (next == 0) next = g_lastAction.fetch_add(1) + 1;  // 0 stands for no action
        t_action = next;
    }
}

UserAction::~UserAction()
{
    if (--t_depth == 0) t_action = 0;
}

ProgramWork::ProgramWork() : m_action(t_action), m_depth(t_depth)
{
    // Work inside this scope counts as the program's own (action 0) until the destructor restores
    // the outer action and depth.
    t_action = 0;
    t_depth = 0;
}

ProgramWork::~ProgramWork()
{
    t_action = m_action;
    t_depth = m_depth;
}

unsigned CurrentAction() { return t_action; }

unsigned long FailedSaves() { return t_failedSaves; }

void NoteFailedSave() { ++t_failedSaves; }

void FailureMemory::Tell(const wchar_t* textId, const CDuiString& path)
{
    const unsigned action = CurrentAction();
    const auto [at, fresh] = m_told.try_emplace(Key(textId, path), action);
    if (!fresh) {
        // Said already: by this same action, or (for the program's own saves) at all.
        if (action == 0 || at->second == action) return;
        at->second = action;
    }
    PostPath(textId, path);
}

bool FailureMemory::Told(const wchar_t* textId, const CDuiString& path) const
{
    return m_told.contains(Key(textId, path));
}

void FailureMemory::Forget(const CDuiString& path)
{
    const std::wstring tail = L"\n" + path.Str();
    // Drops the keys of every text id for this path.
    std::erase_if(m_told, [&](const auto& entry) {
        const std::wstring& key = entry.first;
        return key.size() >= tail.size() && key.compare(key.size() - tail.size(), tail.size(), tail) == 0;
    });
}

}  // namespace user_notices
