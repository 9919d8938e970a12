// Memory-image files (EGA.PLT, TEMP.PLT) may be damaged or cut short: loading one must stay
// inside the buffer and either succeed or raise a file error.
#include <array>
#include <cstdint>

#include "formats/memory_image.h"
#include "fuzz_file.h"
#include "host/dos_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static host::DosFiles files;
    const std::string path = fuzzing::WriteInput("IMAGE.PLT", data, size);
    std::array<std::uint8_t, 777> buffer{};
    try {
        formats::LoadMemoryImage(files, path, buffer);
    } catch (const host::FileError&) {
    }
    files.CloseAll();
    return 0;
}
