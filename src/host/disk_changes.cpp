#include "host/disk_changes.h"

#include <utility>

namespace host {

namespace {
// One process, one disk: a test sets the watch around a run and removes it afterwards.
std::function<void(long)> g_watch;
long g_counted = 0;
}  // namespace

void BeforeDiskChange() {
    if (g_watch) g_watch(++g_counted);
}

void WatchDiskChanges(std::function<void(long)> watch) {
    g_watch = std::move(watch);
    g_counted = 0;
}

}  // namespace host
