// The screens after a main-menu choice: capture and GIF selection, and the output name.
#pragma once
#include "steps/steps.h"
#include "ui/session.h"

namespace steps {

Step SelectCapture(ui::Session& session);  // keys E, X, V
Step SelectGif(ui::Session& session);      // key G
// forWorkImage: entered from the GIF import or an accepted reuse of the work files.
Step AskOutputName(ui::Session& session, bool forWorkImage);

}  // namespace steps
