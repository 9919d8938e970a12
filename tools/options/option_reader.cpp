/*
 * Splits a tool's argument list into options and plain arguments, checking each option against a
 * table keyed by its name. Options come out in the order given, with the caller's id and any
 * value. After an option marked endsReading the loop stops, so later words are neither kept nor
 * checked. Anything unreadable is thrown as a CommandLineProblem.
 */
#include "option_reader.h"

#include "host/command_line.h"

namespace tools {

ReadCommandLine ReadOptions(const std::vector<std::string>& arguments,
                            const std::map<std::string, OptionSpec>& options) {
    ReadCommandLine read;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // An empty word and "-" alone count as arguments. After "--" every word does.
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            read.arguments.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        GivenOption given{0, argument, std::nullopt};
        // Only a word starting with "--" is split at '='. "-x=1" is looked up whole.
        if (const auto equals = argument.find('=');
            argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            given.name = argument.substr(0, equals);
            given.value = argument.substr(equals + 1);
        }
        const auto found = options.find(given.name);
        if (found == options.end()) throw CommandLineProblem{host::UnknownOption(given.name)};
        const OptionSpec& spec = found->second;
        if (spec.takesValue && !given.value) {
            if (i + 1 >= arguments.size()) throw CommandLineProblem{given.name + " needs a value"};
            // The next word is taken as the value even when it starts with '-': "--out -" gives
            // the value "-".
            given.value = arguments[++i];
        } else if (!spec.takesValue && given.value) {
            throw CommandLineProblem{given.name + " takes no value"};
        }
        given.id = spec.id;
        read.options.push_back(given);
        if (spec.endsReading) break;
    }
    return read;
}

}  // namespace tools
