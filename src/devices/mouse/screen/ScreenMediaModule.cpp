/*
 * Gives the main program the codec functions without linking OpenCV: each asks Loaded for the
 * table the separate module exports and forwards to it, or returns its failure value when there is
 * no table. The load is tried once, at the first call of any of them, and its result, a table or
 * null, is kept for the rest of the run.
 */
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <string>

#include "devices/mouse/screen/ScreenMedia.h"
#include "platform/win32/trace.h"

namespace screenmedia {

namespace {

// The module beside the program, loaded once, at the first call; null when it is missing.
const Codecs* Loaded() {
    static const Codecs* const codecs = [] () -> const Codecs* {
        char exe[PATH_MAX] = {};
        // readlink does not terminate the text; on failure the path is empty, rfind gives npos,
        // npos + 1 is 0, and dlopen gets the bare module name.
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        std::string path = n > 0 ? std::string(exe, static_cast<std::size_t>(n)) : std::string();
        // For example "/opt/app/prog" becomes "/opt/app/corvane_media.so".
        path = path.substr(0, path.rfind('/') + 1) + kCodecsModule;
        // RTLD_NOW makes unresolved symbols fail here rather than at a later call; the handle is
        // never closed.
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            const char* why = dlerror();
            OutputDebugStringA(("screen media: " + path + " not loaded: " + (why ? why : "?") + "\n").c_str());
            return nullptr;
        }
        using Entry = const Codecs* (*)();
        auto entry = reinterpret_cast<Entry>(dlsym(module, kCodecsEntry));
        return entry != nullptr ? entry() : nullptr;
    }();
    return codecs;
}

}  // namespace

bool HasVideoBackend() {
    const Codecs* c = Loaded();
    return c != nullptr && c->hasVideoBackend();
}

int ReadPicture(const std::wstring& path, Cells& cells) {
    const Codecs* c = Loaded();
    return c != nullptr ? c->readPicture(path, cells) : -1;
}

int WritePicture(const std::wstring& path, const ScreenPixel* cells) {
    const Codecs* c = Loaded();
    return c != nullptr ? c->writePicture(path, cells) : -1;
}

int ReadVideo(const std::wstring& path, std::vector<Cells>& frames, int maxFrames) {
    // Cleared here as well, so even without the module a caller sees no frames along with 0.
    frames.clear();
    const Codecs* c = Loaded();
    return c != nullptr ? c->readVideo(path, frames, maxFrames) : 0;
}

int WriteVideo(const std::wstring& path, const std::vector<const ScreenPixel*>& frames, int intervalMs) {
    const Codecs* c = Loaded();
    return c != nullptr ? c->writeVideo(path, frames, intervalMs) : -1;
}

}  // namespace screenmedia
