// Every way the program ends, as the status the process exits with.
#pragma once

namespace ui {

enum class ExitStatus : int {
    Quit = 0,                  // the quit routine ran
    Fatal = 1,                 // a fatal message was shown
    WorkRasterNotCreated = 2,  // a picture file's import could not create TEMP.RAW
    ScriptExhausted = 3,       // the key script ran out while the program waited for a key
    Closed = 4,                // the window was closed or the program interrupted
    BadHostOption = 64,        // a host option or key script the entry point refused
    OutOfMemory = 71,          // the host had no memory left for the program
    DumpFailed = 74,           // a dump could not be written after a run that ended with Quit
    AnotherInstance = 75,      // another HUEWARP works with the files: nothing was touched
};

constexpr int StatusCode(ExitStatus status) {
    return static_cast<int>(status);
}

}  // namespace ui
