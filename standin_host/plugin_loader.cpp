// Loading the plug-in beside the running program and calling its entry point
// with the host's resolver; or using an entry point linked into the program.
#include "host_state.h"

#ifdef _WIN32
#include <vector>
#else
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>
#endif

namespace standin {

// Building the path from the program's own location makes it independent of the working directory.
std::string Host::defaultPluginPath() {
#ifdef _WIN32
    std::vector<char> path(MAX_PATH);
    DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    std::string exe(path.data(), length);
    return exe.substr(0, exe.find_last_of("\\/")) + "\\spritesurface.dll";
#else
    char path[PATH_MAX];
    // readlink does not terminate its result, so the returned length sets the end of the string
    // below.
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "libspritesurface.so";
    std::string exe(path, static_cast<size_t>(length));
    return exe.substr(0, exe.find_last_of('/')) + "/libspritesurface.so";
#endif
}

bool Host::loadPlugin(const std::string& path) {
    State& state = *state_;
    if (state.library == nullptr) {
#ifdef _WIN32
        HMODULE library = LoadLibraryA(path.c_str());
        if (library == nullptr) {
            noteProblem("cannot load " + path);
            return false;
        }
        auto entry = reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(GetProcAddress(library, "TARNPluginMain")));
#else
        // RTLD_NOW makes an unresolved symbol fail here instead of at a later call into the
        // plug-in.
        void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            const char* error = dlerror();
            noteProblem("cannot load " + path + ": " + (error != nullptr ? error : "unknown error"));
            return false;
        }
        auto entry = reinterpret_cast<EntryPoint>(dlsym(library, "TARNPluginMain"));
#endif
        if (entry == nullptr) {
            noteProblem(path + " has no TARNPluginMain");
            return false;
        }
        // State is stored only once both the library and its entry point are found, so a failed
        // load leaves library null and a later call may try again.
        state.library = reinterpret_cast<void*>(library);
        state.libraryPath = path;
        state.entry = entry;
        state.entryRan = false;
    } else if (path != state.libraryPath) {
        // Paths are compared as text, so another spelling of the same file is refused too.
        noteProblem("a plug-in is loaded already from " + state.libraryPath);
        return false;
    }
    if (!state.entryRan) runEntryPoint();
    return true;
}

void Host::useEntryPoint(EntryPoint entry) {
    // An entry point that has already run is not run again; a different one replaces it and runs
    // at once.
    if (entry != state_->entry || !state_->entryRan) {
        state_->entry = entry;
        runEntryPoint();
    }
}

void Host::runEntryPoint() {
    if (state_->entry == nullptr) return;
    // Set before the call, so that a nested loadPlugin or useEntryPoint for the same plug-in does
    // not enter it a second time.
    state_->entryRan = true;
    state_->entry(&Host::resolve);
}

}  // namespace standin
