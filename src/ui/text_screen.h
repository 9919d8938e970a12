// The text-screen toolkit every menu, prompt and message is drawn with.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "host/machine.h"

namespace ui {

// Prints text on row from column 40 - len/2 in colour, then ends the line. A text longer than
// CentredWidth is shortened in the middle first, so it stays on its row inside the frame.
void PrintCentred(host::Machine& m, std::string_view text, int row, int colour);
inline constexpr std::size_t CentredWidth = 77;
// The text, or its first and last characters around a '~' making `width` characters.
std::string ShortenedInTheMiddle(std::string_view text, std::size_t width);
// " " + text + " " centred on row inside a zooming single-line grey frame.
void ShowBoxedMessage(host::Machine& m, std::string_view text, int row, int colour);
// Blanks rows top-1 .. bottom+1 (black on black).
void ClearBand(host::Machine& m, int top, int bottom);
void ShowTitleScreen(host::Machine& m);
// Frames the interior left..right x top..bottom and blanks it; style 1 single, 2 double.
void DrawFrame(host::Machine& m, int left, int top, int right, int bottom, int style, bool zoom,
               int foreground, int background);
// Prints at row, col in the current colour without ending the line.
void PrintAt(host::Machine& m, int row, int col, std::string_view text);

}  // namespace ui
