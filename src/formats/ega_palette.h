// The standard table of the 64 EGA colour values, the content of EGA.PLT.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace formats {

// The table's file, beside the program (a memory image of the 192 bytes).
inline constexpr std::string_view EgaTableName = "EGA.PLT";

// Entry v: red = 42*bit2 + 21*bit5, green = 42*bit1 + 21*bit4, blue = 42*bit0 + 21*bit3.
std::array<std::uint8_t, 192> StandardEgaTable();

}  // namespace formats
