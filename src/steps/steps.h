// The program is a chain of modal screens: each screen returns the step that follows, and one
// loop in the driver dispatches them, so going back to the main menu is a return, not a jump.
#pragma once

namespace steps {

enum class Step {
    MainMenu,
    SelectCapture,         // keys E, X, V
    SelectPictureFile,     // key G, or incomplete work files
    ReuseWorkFiles,        // key T
    ImportPictureFile,     // a picture file was chosen
    AskOutputName,         // after a capture was chosen
    AskOutputNameForWork,  // after a picture file import or an accepted reuse
    LoadSourcePalette,     // then the generation run
    GenerationRun,         // parameters, passes, end prompt, save
    SecondaryMenu,
    Quit,
    Exit,  // the run is over; Session::ExitStatus holds how it ended
};

}  // namespace steps
