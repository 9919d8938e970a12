// What a run of the program leaves for the person who started it: the pictures it wrote, the
// names it refused and the message it ended with. The entry point tells it once the screen is given
// back.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "ui/fatal_end.h"
#include "ui/name_refusal.h"

namespace ui {

struct WrittenPicture {
    std::string Picture;  // as the program named them, relative to where it ran
    std::string Palette;
    int Width = 0;
    int Height = 0;
    int Colours = 0;  // 0: not told
};

struct RunReport {
    std::vector<WrittenPicture> Written;  // complete pairs only, in the order written
    std::optional<FatalEnd> Fatal;        // the fatal message shown, if any
    RefusalLog Refused;                   // output names refused at their prompt
};

}  // namespace ui
