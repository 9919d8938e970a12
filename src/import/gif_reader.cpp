// Placeholder until the GIF import lands.
#include "import/gif_reader.h"

namespace import {

driver::Step ImportGif(driver::Session& session) {
    session.machine.Beep();
    return driver::Step::MainMenu;
}

}  // namespace import
