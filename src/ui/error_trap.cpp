#include "ui/error_trap.h"

#include "host/host_exit.h"
#include "ui/text_screen.h"

namespace ui {

std::string ErrorMessageFor(int number) {
    switch (number) {
        case 64:
        case 68:
            return " Bad Pathname or Filename ! ";
        case 61:
            return " Drive/Directory FULL ! ";
        case 53:
        case 75:
        case 76:
            return " Path or File not found. ";
        case 52:
        case 54:
            return " Incorrect file format ! ";
        case 25:
        case 57:
        case 71:
        case 72:
            return "Check Disk.";
        case 70:
            return " Locked File ??? ";
        default:
            return " Could not access file !";
    }
}

ExitStatus ShowFatalMessage(host::Machine& m, host::DosFiles& files, RunReport& report,
                            const FatalEnd& end) {
    // A failure in a graphics mode is reported on the text screen, where it can be read.
    if (m.Mode() != host::VideoMode::Text) m.SetMode(host::VideoMode::Text);
    ClearBand(m, 9, 22);
    m.Beep();
    ShowBoxedMessage(m, end.Message, 14, 15);
    report.Fatal = end;
    try {
        m.WaitKey();
    } catch (const host::ScriptExhausted&) {
        // The program ends here whatever key comes; a script that ran out changes nothing.
    }
    files.CloseAll();
    return ExitStatusOf(end.What);
}

}  // namespace ui
