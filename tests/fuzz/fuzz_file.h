// Fuzz inputs are handed to the program as real files in a private scratch directory.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzzing {

// In memory where the system offers it: the inputs are rewritten for every run.
inline const std::string& ScratchDir() {
    static const std::string dir = [] {
        char inMemory[] = "/dev/shm/huewarp-fuzz-XXXXXX";
        char onDisk[] = "/tmp/huewarp-fuzz-XXXXXX";
        const char* made = mkdtemp(inMemory);
        if (!made) made = mkdtemp(onDisk);
        if (!made) std::abort();
        // Removed with whatever the last run left in it when the fuzzer ends.
        static char removeAtExit[64];
        std::snprintf(removeAtExit, sizeof removeAtExit, "%s", made);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(removeAtExit, ec);
        });
        return std::string(made) + "/";
    }();
    return dir;
}

inline std::string WriteInput(const char* name, const std::uint8_t* data, std::size_t size) {
    const std::string path = ScratchDir() + name;
    // A new file rather than a truncated one: some file systems flush a file that is cut to
    // nothing and rewritten, which would make every run wait for the disk.
    ::unlink(path.c_str());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return path;
}

// Runs with the scratch directory as the working directory, for the work files the program
// writes there; libFuzzer's own paths are relative to the directory it was started in.
class InScratchDir {
  public:
    InScratchDir() {
        if (!::getcwd(previous_, sizeof previous_) || ::chdir(ScratchDir().c_str()) != 0)
            std::abort();
    }
    ~InScratchDir() {
        if (::chdir(previous_) != 0) std::abort();
    }
    InScratchDir(const InScratchDir&) = delete;
    InScratchDir& operator=(const InScratchDir&) = delete;

  private:
    char previous_[4096];
};

}  // namespace fuzzing
