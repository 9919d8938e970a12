// The screens after a main-menu choice: capture and GIF selection, and the output name.
#pragma once
#include "driver/session.h"
#include "driver/steps.h"

namespace driver {

Step SelectCapture(Session& session);  // keys E, X, V
Step SelectGif(Session& session);      // key G
// forWorkImage: entered from the GIF import or an accepted reuse of the work files.
Step AskOutputName(Session& session, bool forWorkImage);

}  // namespace driver
