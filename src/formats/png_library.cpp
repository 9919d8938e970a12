/*
 * Fills a PngApi table with libpng's functions. A web build takes their addresses directly, while
 * other builds open the shared library with dlopen and resolve each name in HUEWARP_PNG_FUNCTIONS
 * with dlsym. The table for the default library name is cached after its first success, so later
 * calls copy it without another dlopen; any other name is opened afresh on each call.
 */
#include "formats/png_library.h"

#include <cstring>
#include <optional>

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

namespace formats {

// The function pointer types come from these headers, so the library opened at run time must match
// the soname that PngLibrary names.
static_assert(PNG_LIBPNG_VER_SONUM == 16, "PngLibrary names the library of these headers");

bool LoadPng(PngApi& api, std::string& error, const char* library) {
#ifdef __EMSCRIPTEN__
    // web page: libpng is linked into the page's program.
    (void)error;
    (void)library;
// Each X(field, function) entry expands to one assignment of that function's address.
#define HUEWARP_PNG_LINKED(field, function) api.field = &::function;
    HUEWARP_PNG_FUNCTIONS(HUEWARP_PNG_LINKED)
#undef HUEWARP_PNG_LINKED
    return true;
#else
    static std::optional<PngApi> loaded;  // the usual library, once found
    const bool usual = std::strcmp(library, PngLibrary) == 0;
    // Only the default name is cached, so a test that names another library always goes through
    // dlopen.
    if (usual && loaded) {
        api = *loaded;
        return true;
    }
    // RTLD_LOCAL: libpng's symbols stay out of the way of any later library.
    void* handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // Uses dlerror's text when there is one, otherwise the library name.
        const char* why = ::dlerror();
        error = std::string("libpng cannot be loaded (") + (why ? why : library) +
                "): install the Debian package " + PngPackage;
        return false;
    }
    PngApi found;
    const char* missing = nullptr;
// Every name is looked up even after a miss; only the first missing name is kept for the message.
#define HUEWARP_PNG_LOOKUP(field, function)                                            \
    found.field = reinterpret_cast<decltype(found.field)>(::dlsym(handle, #function)); \
    if (found.field == nullptr && missing == nullptr) missing = #function;
    HUEWARP_PNG_FUNCTIONS(HUEWARP_PNG_LOOKUP)
#undef HUEWARP_PNG_LOOKUP
    if (missing != nullptr) {
        ::dlclose(handle);
        error = std::string(library) + " has no " + missing;
        return false;
    }
    // Only a complete table reaches the cache.
    if (usual) loaded = found;
    api = found;
    return true;
#endif
}

}  // namespace formats
