// Writes the seed corpora of the fuzz targets: small valid inputs of each kind, so the
// fuzzers start from files the program really reads.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "import/ega_palette.h"

namespace fs = std::filesystem;

namespace {
void Write(const fs::path& dir, const std::string& name, const std::vector<unsigned char>& bytes) {
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
std::vector<unsigned char> Text(const std::string& s) { return {s.begin(), s.end()}; }
std::vector<unsigned char> MemoryImage(const std::vector<unsigned char>& data) {
    std::vector<unsigned char> out = {0xFD, 0, 0, 0, 0, static_cast<unsigned char>(data.size() & 0xFF),
                                      static_cast<unsigned char>(data.size() >> 8)};
    out.insert(out.end(), data.begin(), data.end());
    return out;
}
}  // namespace

int main(int argc, char** argv) {
    const fs::path root = argc > 1 ? argv[1] : "seeds";
    Write(root / "key_script_fuzz", "menu", Text(" Q{Enter}"));
    Write(root / "key_script_fuzz", "run", Text(" E{Enter}PIC{Enter}40{Enter}A{Enter}Y{idle 3}{Esc}y{F1}{{x"));
    const auto ega = import::StandardEgaTable();
    Write(root / "memory_image_fuzz", "ega", MemoryImage({ega.begin(), ega.end()}));
    Write(root / "memory_image_fuzz", "palette", MemoryImage(std::vector<unsigned char>(777, 21)));
    return 0;
}
