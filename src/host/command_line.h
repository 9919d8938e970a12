// One way of reading a command line for the program and its companion tools: "--name value"
// or "--name=value", "--" ends the options, "-" and anything else not starting with '-' is an
// argument; and one wording for the mistakes ("NAME: unknown option 'X' (see --help)").
#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct OptionRule {
    int Id = 0;  // the caller's own number for the option
    bool TakesValue = false;
    bool EndsReading = false;  // -h, --help, --version: nothing after it matters
};

struct GivenOption {
    int Id = 0;
    std::string Name;  // as typed, without "=value"
    std::optional<std::string> Value;
};

struct ReadCommandLine {
    std::vector<GivenOption> Options;  // in the order given
    std::vector<std::string> Arguments;
};

// A command line that cannot be read or carried out, worded as every program words it, without
// the program's name and the "(see --help)" that UsageLine adds.
struct CommandLineProblem {
    std::string Text;
};

// Throws CommandLineProblem: an unknown option, a value missing or not wanted. Reading stops
// after an option that ends it.
ReadCommandLine ReadOptions(const std::vector<std::string>& arguments,
                            const std::map<std::string, OptionRule>& options);

std::string UnknownOption(std::string_view argument);
std::string UnexpectedArgument(std::string_view argument);
// `option` given a second time where only one is taken.
std::string GivenTwice(std::string_view option);

// A problem as every program words it: "PROBLEM (see --help)"; UsageLine puts the program's
// name before it, as the line printed on standard error.
std::string SeeHelp(std::string_view problem);
std::string UsageLine(std::string_view program, std::string_view problem);

}  // namespace host
