// huewarp-samples: draws sample scenes and writes them as captures and GIF87a files for
// HUEWARP to convert, with the EGA.PLT the program needs beside it; or the landscape as a
// true-colour photo for huewarp-prepare.
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "export/tool_error.h"
#include "formats/png_names.h"
#include "host/command_line.h"
#include "huewarp_version.h"
#include "sample_set.h"

static const char HelpText[] = R"(Usage: huewarp-samples [DIRECTORY]
       huewarp-samples --photo FILE.png

Draws sample scenes (gradients, shaded spheres, a landscape) in true colour,
reduces them by Floyd-Steinberg error diffusion and writes, into DIRECTORY
(default: the current directory, created when missing):
  EGA350SC.001 EGAPAL16.001   E capture, 640x350, the default EGA colours
  XGA480SC.001 XGAPAL16.001   X capture, 640x480, 16 EGA colours chosen by use
  VGA480SC.001 VGAPAL16.001   V capture, 640x480, 16 VGA colours (median cut)
  SPHERES.GIF                 GIF87a, 640x480, 16 colours
  LANDSC4.GIF                 GIF87a, 320x200, 4 colours, interlaced
  EGA.PLT                     the table of the 64 EGA colours
Existing files of these names are replaced.

  --photo FILE.png  write only the landscape as a true-colour photo, 1280x720
                    (16:9, square pixels), to try huewarp-prepare on
  -h, --help        this text
  --version         the version

Exit status: 0 written; 1 a file could not be written; 2 wrong usage.
)";

namespace {

// Identifiers that each option rule carries back in GivenOption::Id.
enum Option { Photo, Help, Version };

// --photo is the only rule with true in its second place, and it is the only option whose Value is
// read below.
const std::map<std::string, host::OptionRule>& Options() {
    static const std::map<std::string, host::OptionRule> options{
        {"--photo", {Photo, true}},
        {"-h", {Help, false, true}},
        {"--help", {Help, false, true}},
        {"--version", {Version, false, true}},
    };
    return options;
}

// Prints one usage line to stderr and returns 2, the exit status the help text gives for wrong
// usage.
int Usage(const std::string& problem) {
    std::fprintf(stderr, "%s\n", host::UsageLine("huewarp-samples", problem).c_str());
    return 2;
}

int WriteSampleSet(std::string directory) {
    if (!directory.empty()) {
        // EEXIST is accepted, so writing again into the same directory goes on. Any other failure
        // is reported and ends with status 1 before anything is written.
        if (mkdir(directory.c_str(), 0777) != 0 && errno != EEXIST) {
            std::fprintf(stderr, "huewarp-samples: %s: cannot create: %s\n", directory.c_str(),
                         std::strerror(errno));
            return 1;
        }
        // A slash is appended so file names can be joined directly, for example "out" becomes
        // "out/" and prints "out/EGA350SC.001". An empty directory stays empty, so files go to the
        // current directory.
        if (directory.back() != '/') directory += '/';
    }
    // Each name written is printed with its directory, in the order WriteSamples returns them.
    for (const std::string& name : samples::WriteSamples(directory)) {
        std::printf("%s%s\n", directory.c_str(), name.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A write past a file-size limit fails and is reported instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    host::ReadCommandLine read;
    try {
        // The vector skips argv[0], the program's own name.
        read = host::ReadOptions(std::vector<std::string>(argv + 1, argv + argc), Options());
    } catch (const host::CommandLineProblem& problem) {
        return Usage(problem.Text);
    }
    std::string photo;
    // Help and version end the run with status 0 as soon as they are reached in order. Any other
    // option here is --photo.
    for (const host::GivenOption& option : read.Options) {
        if (option.Id == Help) {
            std::fputs(HelpText, stdout);
            return 0;
        }
        if (option.Id == Version) {
            std::puts("huewarp-samples " HUEWARP_VERSION);
            return 0;
        }
        // A second --photo is a usage error once the first has set a non-empty name.
        if (!photo.empty()) return Usage(host::GivenTwice(option.Name));
        photo = *option.Value;
    }
    const std::vector<std::string>& arguments = read.Arguments;
    if (arguments.size() > 1) return Usage(host::UnexpectedArgument(arguments[1]));
    // An explicitly empty directory argument is refused, because the empty string stands for the
    // current directory in WriteSampleSet.
    if (!arguments.empty() && arguments[0].empty()) return Usage(host::UnexpectedArgument(""));
    // --photo and a directory argument cannot be combined.
    if (!photo.empty() && !arguments.empty()) {
        return Usage(host::UnexpectedArgument(arguments[0]) + " (--photo writes the photo alone)");
    }
    if (!photo.empty() && !formats::IsPngName(photo))
        return Usage("--photo wants a name ending in .png");
    try {
        // WriteSampleSet returns its own status, which is 1 when the directory cannot be created.
        // Write failures reach the handlers below as ToolError, and out-of-memory arrives as
        // bad_alloc. Both end with status 1.
        if (photo.empty()) return WriteSampleSet(arguments.empty() ? "" : arguments[0]);
        samples::WritePhoto(photo);
        std::printf("%s\n", photo.c_str());
    } catch (const tools::ToolError& error) {
        std::fprintf(stderr, "huewarp-samples: %s\n", error.what());
        return 1;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "huewarp-samples: out of memory\n");
        return 1;
    }
    return 0;
}
