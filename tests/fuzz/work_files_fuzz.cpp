// The work files of an earlier run are read back by the key T: damaged or hand-edited ones
// must end in the main menu, the GIF selection, the output-name step with sizes the later
// steps can take, or a file error; never outside the buffers.
//
// Input: a flags byte (bit 0: no TEMP.RAW, bit 1: no TEMP.X&Y, bit 2: answer N), the length
// of TEMP.IMG, the length of TEMP.DRV (0: the scratch work disk), then TEMP.IMG, TEMP.DRV and
// the rest as TEMP.PLT.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_file.h"
#include "host/backend.h"
#include "host/dos_files.h"
#include "host/key_script.h"
#include "host/machine.h"
#include "steps/work_files.h"
#include "ui/session.h"

namespace {

struct Host {
    host::HeadlessBackend backend;
    host::DosFiles files;
    std::string workDisk;

    Host() {
        workDisk = fuzzing::ScratchDir() + "work/";
        std::filesystem::create_directories(workDisk);
    }
};

void Remove(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Host h;
    if (size < 3) return 0;
    const int flags = data[0];
    const std::size_t imgSize = data[1], drvSize = data[2];
    data += 3;
    size -= 3;
    if (imgSize + drvSize > size) return 0;

    fuzzing::WriteInput("TEMP.IMG", data, imgSize);
    if (drvSize > 0) {
        fuzzing::WriteInput("TEMP.DRV", data + imgSize, drvSize);
    } else {
        const std::string line = h.workDisk + "\r\n";
        fuzzing::WriteInput("TEMP.DRV", reinterpret_cast<const std::uint8_t*>(line.data()),
                            line.size());
    }
    fuzzing::WriteInput("TEMP.PLT", data + imgSize + drvSize, size - imgSize - drvSize);
    // Room for the sizes TEMP.IMG gives as a rule (key T refuses a raster shorter than they say).
    static const std::vector<std::uint8_t> raw(64 * 1024);
    if (!(flags & 1)) fuzzing::WriteInput("work/TEMP.RAW", raw.data(), raw.size());
    if (!(flags & 2)) fuzzing::WriteInput("TEMP.X&Y", raw.data(), 0);

    const fuzzing::InScratchDir inScratch;  // the small work files are read from here
    auto machine = std::make_unique<host::Machine>(h.backend);
    machine->SetPacing(false);
    machine->TypeAhead(host::KeyScript::Parse((flags & 4) ? "n" : "Y"));
    auto session = std::make_unique<ui::Session>(*machine, h.files);
    const ui::Source& source = session->Source;
    session->WorkDisk.Path = "/nowhere/";
    try {
        const steps::Step next = steps::ReuseWorkFiles(
            session->Machine, session->Files, session->Source, session->WorkDisk, session->Buffers);
        if (next == steps::Step::AskOutputNameForWork) {
            // What the generation relies on: rows that fit its line slots and the screen.
            if (source.ImageWidth < 1 || source.ImageWidth > 2048 || source.ImageHeight < 1 ||
                source.RowLength < 1 || source.RowLength > source.ImageWidth ||
                source.RowCount < 1 || source.RowCount > source.ImageHeight || source.Colours != 16)
                std::abort();
        } else if (next != steps::Step::MainMenu && next != steps::Step::SelectPictureFile) {
            std::abort();
        }
        if (next != steps::Step::MainMenu &&
            (session->WorkDisk.Path.empty() ||
             (session->WorkDisk.Path.back() != '/' && session->WorkDisk.Path.back() != '\\')))
            std::abort();
    } catch (const host::FileError&) {
    }
    h.files.CloseAll();
    for (const char* name : {"TEMP.IMG", "TEMP.DRV", "TEMP.PLT", "TEMP.X&Y", "work/TEMP.RAW"})
        Remove(fuzzing::ScratchDir() + name);
    return 0;
}
