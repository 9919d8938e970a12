#include "host/disk_changes.h"

#include <unistd.h>

namespace host {

namespace {
long g_counted = 0;
long g_stopAt = 0;  // the count at which to stop; 0: never
}  // namespace

void BeforeDiskChange() {
    ++g_counted;
    // _exit, not exit: no destructor may tidy up what a kill would have left.
    if (g_counted == g_stopAt) ::_exit(StoppedExitStatus);
}

void StopBeforeDiskChange(long nth) {
    g_stopAt = nth > 0 ? g_counted + nth : 0;
}

long DiskChangesCounted() {
    return g_counted;
}

}  // namespace host
