// huewarp-prepare: any picture into a source HUEWARP reads, a GIF87a or a screen capture.
#include <dlfcn.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "export/file_access.h"
#include "export/tool_error.h"
#include "prepare_error.h"
#include "prepare_run.h"

namespace {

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

void Prepare(const prepare::PrepareRequest& request) {
    using namespace prepare;
    UseOneThread();
    const PrepareSettings& settings = request.settings;
    const Destination destination = ResolveDestination(request.output, settings.kind);
    DecodedPicture decoded;
    {
        std::vector<std::uint8_t> file;
        try {
            file = tools::ReadWholeFile(request.input);
        } catch (const tools::ToolError& error) {
            throw InputError(error.what());
        }
        try {
            decoded = DecodePicture(file, [&settings](PixelSize seen) {
                return WholePictureSize(PlacementFor(seen, settings));
            });
        } catch (const PrepareError& error) {
            throw InputError(request.input + ": " + error.what());
        }
    }
    PrepareAndPlace(request, destination, decoded);
    if (!tools::FindFile(destination.folder, "EGA.PLT")) {
        const std::string folder = destination.folder.empty() ? "." : destination.folder;
        std::fprintf(stderr,
                     "huewarp-prepare: %s has no EGA.PLT, which huewarp needs beside its sources "
                     "(huewarp-samples %s writes one)\n",
                     folder.c_str(), folder.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Under a file-size limit a write fails with EFBIG and is reported like a full disk, its
    // hidden file removed, instead of the signal ending the process mid-file.
    std::signal(SIGXFSZ, SIG_IGN);
    return prepare::RunPrepareCommand(std::vector<std::string>(argv + 1, argv + argc), Prepare);
}
