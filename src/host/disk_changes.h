// The changes the program makes to the disk (a create, a write, a rename or link, a delete),
// counted where the host makes them, so that a test can end the process just before any one of
// them as a kill would: nothing after that point reaches the disk and nothing is cleaned up.
#pragma once

namespace host {

// The status a process stopped this way exits with.
inline constexpr int StoppedExitStatus = 86;

// Counts the change about to be made; at the one chosen the process ends at once.
void BeforeDiskChange();
// The nth change from now (1: the next) ends the process before it is made; 0: none.
void StopBeforeDiskChange(long nth);
// Changes counted since the process started.
long DiskChangesCounted();

}  // namespace host
