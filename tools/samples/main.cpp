// huewarp-samples: draws sample scenes and writes them as captures and GIF87a files for
// HUEWARP to convert, with the EGA.PLT the program needs beside it.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "export/tool_error.h"
#include "host/command_line.h"
#include "huewarp_version.h"
#include "sample_set.h"

static const char HelpText[] = R"(Usage: huewarp-samples [DIRECTORY]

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

Exit status: 0 written; 1 a file could not be written; 2 wrong usage.
)";

int main(int argc, char** argv) {
    std::string directory;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "-h" || argument == "--help") {
            std::fputs(HelpText, stdout);
            return 0;
        }
        if (argument == "--version") {
            std::puts("huewarp-samples " HUEWARP_VERSION);
            return 0;
        }
        if ((!argument.empty() && argument[0] == '-') || !directory.empty() || argument.empty()) {
            const std::string problem = !argument.empty() && argument[0] == '-'
                                            ? host::UnknownOption(argument)
                                            : host::UnexpectedArgument(argument);
            std::fprintf(stderr, "huewarp-samples: %s%s\n", problem.c_str(),
                         std::string(host::SeeHelp).c_str());
            return 2;
        }
        directory = argument;
    }
    if (!directory.empty()) {
        if (mkdir(directory.c_str(), 0777) != 0 && errno != EEXIST) {
            std::fprintf(stderr, "huewarp-samples: %s: cannot create: %s\n", directory.c_str(),
                         std::strerror(errno));
            return 1;
        }
        if (directory.back() != '/') directory += '/';
    }
    try {
        for (const std::string& name : samples::WriteSamples(directory)) {
            std::printf("%s%s\n", directory.c_str(), name.c_str());
        }
    } catch (const tools::ToolError& error) {
        std::fprintf(stderr, "huewarp-samples: %s\n", error.what());
        return 1;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "huewarp-samples: out of memory\n");
        return 1;
    }
    return 0;
}
