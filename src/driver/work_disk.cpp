// Placeholder until the work-disk screens land: measures nothing and lets every step pass.
#include "driver/work_disk.h"

namespace driver {

void MeasureWorkDiskSpace(Session& session) { session.state.FreeBytes = 0; }
void CheckWorkDiskSpace(Session&) {}

}  // namespace driver
