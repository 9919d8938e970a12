// The file error of an item a file does not hold (reading past its end): DOS error 62, whose
// message is the general " Could not access file !". Every step that raises it takes it from
// here.
#pragma once

namespace steps {

inline constexpr int InputPastEnd = 62;

}  // namespace steps
