// A GIF file is whatever the user picks: the import from the signature to the end of the
// decoding must end in the output-name step, a fatal message or the stop with the DOS code,
// and never read or write outside its buffers, hang or leave a file open.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "fuzz_file.h"
#include "host/backend.h"
#include "host/dos_files.h"
#include "host/machine.h"
#include "steps/gif_reader.h"
#include "ui/error_trap.h"
#include "ui/session.h"

namespace {

// Room for rasters of a megabyte: larger logical screens end at the space check, which
// keeps each run short while every path of the import stays reachable.
constexpr std::uint64_t WorkDiskBytes = 1u << 20;

struct Host {
    host::HeadlessBackend backend;
    host::Machine machine{backend};
    host::DosFiles files;
    std::string workDisk;

    Host() {
        machine.SetPacing(false);
        workDisk = fuzzing::ScratchDir() + "work/";
        std::filesystem::create_directories(workDisk);
        files.SetFreeSpaceOverride(WorkDiskBytes);
    }
};

void RemoveWorkFiles(const Host& h) {
    std::error_code ec;
    for (const char* name : {"TEMP.PLT", "TEMP.X&Y", "TEMP.IMG", "TEMP.DRV"})
        std::filesystem::remove(fuzzing::ScratchDir() + name, ec);
    std::filesystem::remove(h.workDisk + "TEMP.RAW", ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Host h;
    // The small work files go to the current directory.
    const fuzzing::InScratchDir inScratch;
    fuzzing::WriteInput("PIC.GIF", data, size);

    auto session = std::make_unique<ui::Session>(h.machine, h.files);
    ui::Source& source = session->Source;
    source.Dir = fuzzing::ScratchDir();
    session->WorkDisk.Path = h.workDisk;
    source.Kind = 'G';
    source.ImportedName = "PIC.GIF";
    try {
        const steps::Step next = steps::ImportPictureFile(
            session->Machine, session->Files, session->Display, session->Source, session->WorkDisk,
            session->Buffers, session->Report, session->ExitStatus);
        if (next == steps::Step::AskOutputNameForWork) {
            // What the later steps rely on: a source they can read row by row.
            if (source.RowLength < 1 || source.RowLength > source.ImageWidth ||
                source.ImageWidth > 2048 || source.RowCount < 1 ||
                source.RowCount > source.ImageHeight || source.Colours > 16)
                std::abort();
            if (std::filesystem::file_size(h.workDisk + "TEMP.RAW") !=
                static_cast<std::uintmax_t>(source.ImageWidth) * source.ImageHeight)
                std::abort();
        } else if (next != steps::Step::Exit ||
                   session->ExitStatus != ui::ExitStatus::WorkRasterNotCreated) {
            std::abort();
        }
    } catch (const ui::FatalError&) {
    } catch (const host::FileError&) {
    }
    h.files.CloseAll();
    RemoveWorkFiles(h);
    return 0;
}
