// The largest picture the program converts: a stored row must fit a line slot of the engine
// (and a row of the LZW decoder), and sizes are 16-bit signed numbers throughout the program.
// The import refuses a larger picture, and a reuse takes work files that give one for damaged.
#pragma once

namespace formats {

inline constexpr int MaxPictureWidth = 2048;
inline constexpr int MaxPictureHeight = 32767;

}  // namespace formats
