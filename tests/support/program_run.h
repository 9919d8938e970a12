// A companion tool run as its own process, the way a person runs it from a shell.
#pragma once
#include <sys/resource.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct ProgramRun {
    int Status = -1;  // the exit status; -1 when the program did not exit by itself
    int Signal = 0;   // the signal that ended it, if one did
    std::string Out;
    std::string Err;
};

// Runs `program` with `arguments` in `directory`, its standard output and error caught. With
// `fileSizeLimit` the program may write no file beyond that many bytes, as under a shell's
// `ulimit -f`: a program that ignores SIGXFSZ sees the write fail with EFBIG, as on a full
// disk; one that does not is killed by it (Status -1). With `memoryLimit` it may map no more
// than that many bytes (an allocation past it fails).
ProgramRun RunProgram(const std::string& program, const std::filesystem::path& directory,
                      const std::vector<std::string>& arguments,
                      std::optional<rlim_t> fileSizeLimit = std::nullopt,
                      std::optional<rlim_t> memoryLimit = std::nullopt);

}  // namespace testing_support
