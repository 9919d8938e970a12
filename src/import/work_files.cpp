// Placeholder until the work files land.
#include "import/work_files.h"

namespace import {

void WriteWorkFiles(driver::Session&) {}
driver::Step ReuseWorkFiles(driver::Session& session) {
    session.machine.Beep();
    return driver::Step::MainMenu;
}

}  // namespace import
