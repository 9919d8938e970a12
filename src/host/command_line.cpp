/*
 * Reads arguments against a table of option rules into options and plain arguments, and builds the
 * wording of command-line mistakes; SeeHelp and UsageLine wrap any problem text.
 */
#include "host/command_line.h"

namespace host {

std::string UnknownOption(std::string_view argument) {
    return "unknown option '" + std::string(argument) + "'";
}

std::string UnexpectedArgument(std::string_view argument) {
    return "unexpected argument '" + std::string(argument) + "'";
}

std::string GivenTwice(std::string_view option) {
    return std::string(option) + " given twice";
}

std::string SeeHelp(std::string_view problem) {
    return std::string(problem) + " (see --help)";
}

std::string UsageLine(std::string_view program, std::string_view problem) {
    return std::string(program) + ": " + SeeHelp(problem);
}

ReadCommandLine ReadOptions(const std::vector<std::string>& arguments,
                            const std::map<std::string, OptionRule>& options) {
    ReadCommandLine read;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone '-', an empty string and anything after '--' pass through as arguments, kept in
        // their order.
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            read.Arguments.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        GivenOption given{0, argument, std::nullopt};
        // Only a name starting with '--' splits at '=': '--size=3' gives name '--size' and value
        // '3', while '-x=3' is looked up whole and fails as unknown.
        if (const auto equals = argument.find('=');
            argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            given.Name = argument.substr(0, equals);
            given.Value = argument.substr(equals + 1);
        }
        const auto found = options.find(given.Name);
        if (found == options.end()) throw CommandLineProblem{UnknownOption(given.Name)};
        const OptionRule& rule = found->second;
        if (rule.TakesValue && !given.Value) {
            // The value is the next argument taken whole, even when it starts with '-': '--out -'
            // gives the value '-'.
            if (i + 1 >= arguments.size()) throw CommandLineProblem{given.Name + " needs a value"};
            given.Value = arguments[++i];
        } else if (!rule.TakesValue && given.Value) {
            throw CommandLineProblem{given.Name + " takes no value"};
        }
        given.Id = rule.Id;
        read.Options.push_back(given);
        // Whatever follows an ending option, arguments included, is left unread.
        if (rule.EndsReading) break;
    }
    return read;
}

}  // namespace host
