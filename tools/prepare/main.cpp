// huewarp-prepare: any picture into a source HUEWARP reads, a GIF87a or a screen capture.
#include <dlfcn.h>

#include <csignal>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "export/file_access.h"
#include "export/tool_error.h"
#include "host/command_line.h"
#include "huewarp_version.h"
#include "output_files.h"
#include "picture_decoding.h"
#include "prepare_command.h"
#include "prepare_error.h"

namespace {

enum ExitStatus {
    Written = 0,
    InputFailed = 1,
    UsageWrong = 2,
    OutputFailed = 3,
};

const char* KeyOf(prepare::OutputKind kind) {
    switch (kind) {
        case prepare::OutputKind::Ega:
            return "E";
        case prepare::OutputKind::ExtendedEga:
            return "X";
        case prepare::OutputKind::Vga:
            return "V";
        case prepare::OutputKind::Gif:
            break;
    }
    return "G";
}

// "A", "A and B".
std::string Listed(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return text;
}

// libimagequant spreads its work over OpenMP's threads, which spin while they wait for each
// other: measured on a 640x480 picture, two threads took three times the processor time of one
// and, on cores shared with other work, longer too. One is plenty for 300,000 pixels. Looked
// up by name, so a libimagequant built without OpenMP needs nothing.
void UseOneThread() {
    using SetThreads = void (*)(int);
    if (void* found = dlsym(RTLD_DEFAULT, "omp_set_num_threads")) {
        reinterpret_cast<SetThreads>(found)(1);
    }
}

int Prepare(const prepare::PrepareRequest& request) {
    using namespace prepare;
    const PrepareSettings& settings = request.settings;
    const Destination destination = ResolveDestination(request.output, settings.kind);
    std::vector<std::uint8_t> file;
    try {
        file = tools::ReadWholeFile(request.input);
    } catch (const tools::ToolError& error) {
        throw InputError(error.what());
    }
    DecodedPicture decoded;
    try {
        decoded = DecodePicture(file, [&settings](PixelSize seen) {
            return WholePictureSize(PlacementFor(seen, settings));
        });
    } catch (const PrepareError& error) {
        throw InputError(request.input + ": " + error.what());
    }
    file = {};
    const PreparedSource prepared =
        PrepareSource(decoded.picture, PlacementFor(decoded.seen, settings), settings);
    const std::vector<std::string> paths =
        ChooseNames(destination, request.input, prepared, settings.kind, request.force);
    PlaceFiles(paths, prepared, request.force);

    for (const std::string& note : decoded.notes) {
        std::fprintf(stderr, "huewarp-prepare: %s: %s\n", request.input.c_str(), note.c_str());
    }
    // Said raster first, as the program's picker lists it.
    const std::vector<std::string> shown(paths.rbegin(), paths.rend());
    std::printf("huewarp-prepare: wrote %s (%dx%d, %d colour%s; key %s in huewarp)\n",
                Listed(shown).c_str(), prepared.size.width, prepared.size.height,
                prepared.coloursUsed, prepared.coloursUsed == 1 ? "" : "s", KeyOf(settings.kind));
    if (!tools::FindFile(destination.folder, "EGA.PLT")) {
        const std::string folder = destination.folder.empty() ? "." : destination.folder;
        std::fprintf(stderr,
                     "huewarp-prepare: %s has no EGA.PLT, which huewarp needs beside its sources "
                     "(huewarp-samples %s writes one)\n",
                     folder.c_str(), folder.c_str());
    }
    return Written;
}

}  // namespace

int main(int argc, char** argv) {
    // Under a file-size limit a write fails with EFBIG and is reported like a full disk, its
    // hidden file removed, instead of the signal ending the process mid-file.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const prepare::PrepareCommand command = prepare::ParsePrepareCommand(arguments);
    switch (command.action) {
        case prepare::PrepareCommand::Action::Help:
            std::fputs(prepare::PrepareHelpText(), stdout);
            return Written;
        case prepare::PrepareCommand::Action::Version:
            std::puts("huewarp-prepare " HUEWARP_VERSION);
            return Written;
        case prepare::PrepareCommand::Action::Usage:
            std::fprintf(stderr, "%s\n",
                         host::UsageLine("huewarp-prepare", command.problem).c_str());
            return UsageWrong;
        case prepare::PrepareCommand::Action::Prepare:
            break;
    }
    UseOneThread();
    try {
        return Prepare(command.request);
    } catch (const prepare::PrepareError& error) {
        std::fprintf(stderr, "huewarp-prepare: %s\n", error.what());
        return error.Kind() == prepare::Failure::Output ? OutputFailed : InputFailed;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "huewarp-prepare: %s: out of memory\n", command.request.input.c_str());
        return InputFailed;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "huewarp-prepare: %s: %s\n", command.request.input.c_str(),
                     error.what());
        return InputFailed;
    }
}
