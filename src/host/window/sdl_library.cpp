/*
 * Opens the SDL2 library at run time and fills an SdlApi with each function named in
 * HUEWARP_SDL_FUNCTIONS, looked up as "SDL_" plus the member name. If the library cannot be opened
 * or lacks any listed function, SdlMissing is thrown, naming the Debian package.
 */
#include "host/window/sdl_library.h"

#include <dlfcn.h>

namespace host {

SdlApi LoadSdl(const char* library) {
    // RTLD_LOCAL: SDL's symbols stay out of the way of any later library.
    void* handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        throw SdlMissing(std::string("SDL2 cannot be loaded (") + (why ? why : library) +
                         "): install the Debian package " + SdlPackage);
    }
    SdlApi api;
    std::string absent;
// Every member is looked up, but only the first absent name is kept, so the message names one
// function.
#define HUEWARP_SDL_RESOLVE(name)                                                   \
    api.name = reinterpret_cast<decltype(api.name)>(::dlsym(handle, "SDL_" #name)); \
    if (api.name == nullptr && absent.empty()) absent = "SDL_" #name;
    HUEWARP_SDL_FUNCTIONS(HUEWARP_SDL_RESOLVE)
#undef HUEWARP_SDL_RESOLVE
    if (!absent.empty()) {
        ::dlclose(handle);
        throw SdlMissing(std::string(library) + " is too old (it has no " + absent +
                         "): install the Debian package " + SdlPackage);
    }
    return api;
}

}  // namespace host
