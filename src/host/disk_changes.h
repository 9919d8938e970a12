// The changes the program makes to the disk (a create, a write, a rename or link, a delete),
// counted where the host makes them, so that a test can look at the disk just before any one of
// them, or end the process there as a kill would: nothing after that point reaches the disk and
// nothing is cleaned up.
#pragma once
#include <functional>

namespace host {

// Counts the change about to be made and shows it to the watch, if any.
void BeforeDiskChange();
// The watch is called before every change with its number (1 for the first counted after the
// watch was set); an empty function removes it.
void WatchDiskChanges(std::function<void(long)> watch);

}  // namespace host
