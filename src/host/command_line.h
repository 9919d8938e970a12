// One wording for the mistakes on the command lines of the program and its companion tools.
#pragma once
#include <string>
#include <string_view>

namespace host {

inline std::string UnknownOption(std::string_view argument) {
    return "unknown option '" + std::string(argument) + "'";
}

inline std::string UnexpectedArgument(std::string_view argument) {
    return "unexpected argument '" + std::string(argument) + "'";
}

// Ends every such message.
inline constexpr std::string_view SeeHelp = " (see --help)";

}  // namespace host
