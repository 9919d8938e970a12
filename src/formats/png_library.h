// libpng, opened at its first use: the program writes a PNG only for --dump-image, so its
// other runs never map libpng and zlib (nor relocate them). The tools load it the same way.
#pragma once
#include <png.h>

#include <string>

namespace formats {

inline constexpr char PngLibrary[] = "libpng16.so.16";
inline constexpr char PngPackage[] = "libpng16-16";

// The libpng functions the PNG writer calls, looked up by these names.
#define HUEWARP_PNG_FUNCTIONS(X)                    \
    X(CreateWriteStruct, png_create_write_struct)   \
    X(CreateInfoStruct, png_create_info_struct)     \
    X(DestroyWriteStruct, png_destroy_write_struct) \
    X(SetLongjmpFn, png_set_longjmp_fn)             \
    X(Longjmp, png_longjmp)                         \
    X(GetIoPtr, png_get_io_ptr)                     \
    X(GetErrorPtr, png_get_error_ptr)               \
    X(Error, png_error)                             \
    X(SetWriteFn, png_set_write_fn)                 \
    X(SetIhdr, png_set_IHDR)                        \
    X(SetPlte, png_set_PLTE)                        \
    X(SetSrgb, png_set_sRGB)                        \
    X(WriteInfo, png_write_info)                    \
    X(WriteImage, png_write_image)                  \
    X(WriteEnd, png_write_end)

struct PngApi {
#define HUEWARP_PNG_FIELD(field, function) decltype(&::function) field = nullptr;
    HUEWARP_PNG_FUNCTIONS(HUEWARP_PNG_FIELD)
#undef HUEWARP_PNG_FIELD
};

// Fills api from the library, which stays loaded for the rest of the process; false with error
// saying why (the library or one of its functions is missing). Tests name a library that does
// not exist.
bool LoadPng(PngApi& api, std::string& error, const char* library = PngLibrary);

}  // namespace formats
