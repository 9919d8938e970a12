/*
 * Turns a refusal into its short reason and keeps the refusals of a run: RefusalReason words each
 * kind around its Subject, and Record counts every refusal while keeping only the newest few.
 */
#include "ui/name_refusal.h"

namespace ui {

std::string RefusalReason(const RefusedName& refused) {
    switch (refused.Why) {
        case NameRefusal::NoName:
            return "no name was typed";
        case NameRefusal::FolderOnly:
            return refused.Subject + " is a folder, not a name";
        case NameRefusal::DriveLetter:
            return refused.Subject + " starts with a drive, which means nothing on this host";
        case NameRefusal::FolderMissing:
            return "the folder " + refused.Subject + " does not exist";
        case NameRefusal::ResultExists:
            return refused.Subject + " exists (results are never overwritten)";
    }
    // Reached only for a Why outside the listed kinds, which gives an empty reason.
    return {};
}

void Record(RefusalLog& log, RefusedName refused) {
    ++log.Count;
    // Count keeps growing, but Latest stays at Kept entries by dropping its oldest first, so a
    // sixth refusal leaves the second to the sixth.
    if (log.Latest.size() == RefusalLog::Kept) log.Latest.erase(log.Latest.begin());
    log.Latest.push_back(std::move(refused));
}

}  // namespace ui
