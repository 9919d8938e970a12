// The companion tools' command lines read alike: "--name value" or "--name=value", "--" ends
// the options, "-" and anything else not starting with '-' is an argument.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tools {

struct OptionSpec {
    int id = 0;  // the caller's own number for the option
    bool takesValue = false;
    bool endsReading = false;  // -h, --version: nothing after it matters
};

struct GivenOption {
    int id = 0;
    std::string name;  // as typed, without "=value"
    std::optional<std::string> value;
};

struct ReadCommandLine {
    std::vector<GivenOption> options;  // in the order given
    std::vector<std::string> arguments;
};

// A command line that cannot be read: an unknown option, a value missing or not wanted. The
// text is worded as every tool words it (host/command_line.h) without the "(see --help)".
struct CommandLineProblem {
    std::string text;
};

// Throws CommandLineProblem. Reading stops after an option that ends it.
ReadCommandLine ReadOptions(const std::vector<std::string>& arguments,
                            const std::map<std::string, OptionSpec>& options);

}  // namespace tools
