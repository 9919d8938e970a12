// Placeholder until the selection screens land: the menu key beeps.
#include "driver/source_selection.h"

namespace driver {

Step SelectCapture(Session& session) {
    session.machine.Beep();
    return Step::MainMenu;
}
Step SelectGif(Session& session) {
    session.machine.Beep();
    return Step::MainMenu;
}
Step AskOutputName(Session& session, bool) {
    session.machine.Beep();
    return Step::MainMenu;
}

}  // namespace driver
