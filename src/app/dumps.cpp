#include "app/dumps.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "formats/png_writer.h"
#include "host/file_error.h"
#include "host/staged_file.h"

namespace app {

ui::ExitStatus WriteDumps(const host::Machine& machine, const HostOptions& options,
                          ui::ExitStatus status) {
    bool failed = false;
    if (!options.DumpScreen.empty()) {
        // Whole or not at all: a full disk leaves no part of a dump, nor a file of none.
        if (const int err = host::ReplaceWholeFile(options.DumpScreen, machine.DumpText());
            err != 0) {
            // A size limit or a quota says so in words of its own; all are a full disk here.
            const std::string reason =
                host::IsDiskFull(err) ? std::string("the disk is full (") + std::strerror(err) + ")"
                                      : std::string(std::strerror(err));
            std::fprintf(stderr, "huewarp: cannot write %s: %s\n", options.DumpScreen.c_str(),
                         reason.c_str());
            failed = true;
        }
    }
    std::string error;
    if (!options.DumpImage.empty() && !formats::WriteScreenPng(machine, options.DumpImage, error)) {
        std::fprintf(stderr, "huewarp: %s\n", error.c_str());
        failed = true;
    }
    // A dump asked for and missing is a failure, but never hides the run's own status.
    return failed && status == ui::ExitStatus::Quit ? ui::ExitStatus::DumpFailed : status;
}

}  // namespace app
