/*
 * Keeps at most one planted fault per operation kind. Inject sets or withdraws that fault. Take,
 * called once per operation, counts matching operations down and returns the errno when the chosen
 * one is reached.
 */
#include "host/file_faults.h"

#include "host/dos_names.h"

namespace host {

void FileFaults::Inject(FaultOp op, int nth, int err, std::string_view fileName, bool every) {
    if (nth < 1) {
        faults_.erase(op);
        return;
    }
    // A new fault replaces a pending one of the same kind and restarts its count.
    faults_[op] = Fault{nth, err, std::string(fileName), every};
}

int FileFaults::Take(FaultOp op, std::string_view name) {
    const auto it = faults_.find(op);
    if (it == faults_.end()) return 0;
    Fault& fault = it->second;
    if (!fault.FileName.empty()) {
        const auto slash = name.find_last_of("/\\");
        const std::string_view last =
            slash == std::string_view::npos ? name : name.substr(slash + 1);
        if (!EqualNoCase(last, fault.FileName)) return 0;
    }
    // Only matching names count down. With nth 3 the third match fails. With every set the entry
    // stays, and each later match fails too.
    if (--fault.Countdown > 0) return 0;
    const int err = fault.Err;
    if (!fault.Every) faults_.erase(it);
    return err;
}

}  // namespace host
