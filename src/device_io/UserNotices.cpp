#include "device_io/UserNotices.h"

#include <algorithm>
#include <mutex>

#include "device_io/ProfileValue.h"

namespace user_notices {
namespace {

struct Board {
    std::mutex lock;
    std::vector<UserNotice> waiting;
    std::function<void()> waker;
};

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
        if (std::find(board.waiting.begin(), board.waiting.end(), notice) == board.waiting.end())
            board.waiting.push_back(std::move(notice));
        wake = board.waker;
    }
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
            out += next < args.size() ? args[next] : std::wstring();
            ++next;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace user_notices
