#include "app/dumps.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "formats/png_writer.h"

namespace app {

ui::ExitStatus WriteDumps(const host::Machine& machine, const HostOptions& options,
                          ui::ExitStatus status) {
    bool failed = false;
    if (!options.DumpScreen.empty()) {
        std::ofstream out(options.DumpScreen, std::ios::binary | std::ios::trunc);
        const int openErr = out ? 0 : errno;
        out << machine.DumpText();
        out.close();
        if (!out) {
            std::fprintf(stderr, "huewarp: cannot write %s: %s\n", options.DumpScreen.c_str(),
                         std::strerror(openErr != 0 ? openErr : EIO));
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
