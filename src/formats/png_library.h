// libpng, opened at its first use: the program writes a PNG only for --dump-image, so its
// other runs never map libpng and zlib (nor relocate them). The tools load it the same way.
#pragma once
#include <png.h>

#include <string>

namespace formats {

inline constexpr char PngLibrary[] = "libpng16.so.16";
inline constexpr char PngPackage[] = "libpng16-16";

// The libpng functions the PNG writer calls.
struct PngApi {
    decltype(&::png_image_write_to_stdio) WriteToStdio = nullptr;
    decltype(&::png_image_free) Free = nullptr;
};

// Fills api from the library, which stays loaded for the rest of the process; false with error
// saying why (the library or one of its functions is missing). Tests name a library that does
// not exist.
bool LoadPng(PngApi& api, std::string& error, const char* library = PngLibrary);

}  // namespace formats
