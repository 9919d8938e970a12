// How a run ends on the fatal-message path: what ended it, by its identity, and the text shown.
// The end summary and the exit status read the identity; only the screen reads the text.
#pragma once
#include <string>
#include <string_view>

#include "ui/exit_status.h"

namespace ui {

// Every condition that ends the program with a fatal message.
enum class Condition {
    FileError,              // a file operation failed: the error number chooses the message
    EgaPltMissing,          // EGA.PLT is not beside the program
    BadGifSignature,        // not a GIF87a
    BadGifSeparator,        // a GIF that ends before its image
    ImageLargerThanScreen,  // or empty, or too high for the program's sizes
    ScreenTooWide,          // wider than a stored row can be
    TooManyColours,         // a picture of more than 16 colours
    WorkDiskTooSmall,       // the work disk has less room than the step writes
    AnotherInstance,        // another HUEWARP works with the files the step would use
    WorkRasterNotCreated,   // TEMP.RAW cannot be created: the import stops, no message box
};

// The message of a condition the program finds itself, `found` (what was read or is needed,
// where the message starts with it) put before it; FileError has no message of its own.
std::string ConditionMessage(Condition condition, std::string_view found = {});
// The status the process ends with after the condition's message.
ExitStatus ExitStatusOf(Condition condition);

struct FatalEnd {
    Condition What = Condition::FileError;
    int ErrorNumber = 0;      // of a file error
    char SourceKind = 0;      // the main-menu key of the source in hand, 0 before one is chosen
    std::string Message;      // as shown
    std::string Detail = {};  // the host's words for a file error: the file and the reason
};

}  // namespace ui
