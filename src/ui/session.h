// The records of the program's state, owned for the whole run of the program: what `main` and
// the tests create and the step loop holds. The steps are handed only the records they use.
#pragma once
#include "host/dos_files.h"
#include "host/machine.h"
#include "host/prefault.h"
#include "ui/exit_status.h"
#include "ui/file_picker.h"
#include "ui/records.h"
#include "ui/run_report.h"

namespace ui {

// Made once with new (main, the tests); its buffers are cleared whole at once.
struct Session : host::PrefaultedAllocation<Session> {
    Session(host::Machine& machine, host::DosFiles& files) : Machine(machine), Files(files) {}

    host::Machine& Machine;
    host::DosFiles& Files;
    ui::Display Display;
    ui::Source Source;
    ui::WorkDisk WorkDisk;
    ui::RunParameters Run;
    ui::PickerState Picker;
    ui::PictureBuffers Buffers;
    ui::RunReport Report;
    ui::ExitStatus ExitStatus = ui::ExitStatus::Quit;
};

}  // namespace ui
