// Why an output name was refused at its prompt: said on the prompt's screen until the next
// key, and in the closing lines on standard error.
#pragma once
#include <string>
#include <vector>

namespace ui {

enum class NameRefusal {
    NoName,         // nothing typed
    FolderOnly,     // a folder with no name after it ("sub/")
    DriveLetter,    // "C:PIC": drives mean nothing on this host
    FolderMissing,  // the folder the name is in does not exist
    ResultExists,   // its .BLD or .PLT exists: a result is never overwritten
};

struct RefusedName {
    NameRefusal Why = NameRefusal::NoName;
    // What the reason is about, in the program's code page: the file that exists, the folder
    // that is missing, or the name as typed.
    std::string Subject;
};

// The reason in a few words, without a capital or a full stop: "PIC.BLD exists (results are
// never overwritten)".
std::string RefusalReason(const RefusedName& refused);

// The refusals of a run: how many, and the latest of them (a person may try many names).
struct RefusalLog {
    static constexpr std::size_t Kept = 5;
    int Count = 0;
    std::vector<RefusedName> Latest;  // oldest first, at most Kept
};

void Record(RefusalLog& log, RefusedName refused);

}  // namespace ui
