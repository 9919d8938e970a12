// The one command-line reader of the program and its companion tools, and the four programs
// reading and wording their command lines alike.
#include "host/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "formats/png_writer.h"
#include "support/program_run.h"
#include "support/scenario.h"

namespace {

using testing_support::ProgramRun;
using testing_support::RunProgram;
using testing_support::TempDir;

enum { Flag, Value, Ends };

const std::map<std::string, host::OptionRule> Rules{{"--flag", {Flag, false}},
                                                    {"-v", {Value, true}},
                                                    {"--value", {Value, true}},
                                                    {"--help", {Ends, false, true}}};

struct Given {
    int id;
    std::string name;
    std::optional<std::string> value;
    bool operator==(const Given&) const = default;
};

std::vector<Given> OptionsOf(const host::ReadCommandLine& read) {
    std::vector<Given> given;
    for (const host::GivenOption& o : read.Options) given.push_back({o.Id, o.Name, o.Value});
    return given;
}

TEST(CommandLine, ValuesFollowTheirEqualsSignOrComeNext) {
    const struct {
        std::vector<std::string> arguments;
        std::vector<Given> options;
        std::vector<std::string> rest;
    } cases[] = {
        {{"--value", "a"}, {{Value, "--value", "a"}}, {}},
        {{"--value=a"}, {{Value, "--value", "a"}}, {}},
        // A value that looks like an option is still the value; an empty one is a value.
        {{"--value", "--flag"}, {{Value, "--value", "--flag"}}, {}},
        {{"--value="}, {{Value, "--value", ""}}, {}},
        {{"-v", "x", "IN", "--flag"}, {{Value, "-v", "x"}, {Flag, "--flag", std::nullopt}}, {"IN"}},
        // "-" is an argument; "--" ends the options.
        {{"-", "--", "--flag"}, {}, {"-", "--flag"}},
        // Nothing after --help is read, a mistake included.
        {{"--help", "--bogus"}, {{Ends, "--help", std::nullopt}}, {}},
    };
    for (const auto& c : cases) {
        const host::ReadCommandLine read = host::ReadOptions(c.arguments, Rules);
        EXPECT_EQ(OptionsOf(read), c.options) << c.arguments.front();
        EXPECT_EQ(read.Arguments, c.rest) << c.arguments.front();
    }
}

TEST(CommandLine, MistakesAreWordedOneWay) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"}, {{"--bogus=1"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},           {{"--value"}, "--value needs a value"},
        {{"--flag=yes"}, "--flag takes no value"},
    };
    for (const auto& [arguments, problem] : cases) {
        try {
            host::ReadOptions(arguments, Rules);
            ADD_FAILURE() << arguments.front() << " was read";
        } catch (const host::CommandLineProblem& p) {
            EXPECT_EQ(p.Text, problem);
        }
    }
    EXPECT_EQ(host::UsageLine("huewarp-x", "unknown option '--y'"),
              "huewarp-x: unknown option '--y' (see --help)");
}

// The four programs, each with an option that takes a value and its exit status for a wrong
// command line.
struct Program {
    const char* path;
    const char* name;
    int usageStatus;
    std::vector<std::string> valued;  // an option and a value it takes
};

const Program Programs[] = {
    {HUEWARP_PROGRAM_PATH, "huewarp", 64, {"--display", "headless"}},
    {HUEWARP_EXPORT_PATH, "huewarp-export", 2, {"--palette-out", "p.gpl"}},
    {HUEWARP_SAMPLES_PATH, "huewarp-samples", 2, {"--photo", "p.png"}},
    {HUEWARP_PREPARE_PATH, "huewarp-prepare", 2, {"--as", "gif"}},
};

TEST(CommandLine, TheFourProgramsWordAMistakeAlike) {
    TempDir dir;
    for (const Program& p : Programs) {
        SCOPED_TRACE(p.name);
        const std::string name = p.name;
        const std::pair<std::vector<std::string>, std::string> mistakes[] = {
            {{"--frobnicate"}, "unknown option '--frobnicate'"},
            {{p.valued[0]}, p.valued[0] + " needs a value"},
            {{"--version=1"}, "--version takes no value"},
        };
        for (const auto& [arguments, problem] : mistakes) {
            const ProgramRun run = RunProgram(p.path, dir.Path(), arguments);
            EXPECT_EQ(run.Status, p.usageStatus) << arguments.front();
            EXPECT_EQ(run.Err, name + ": " + problem + " (see --help)\n");
            EXPECT_EQ(run.Out, "");
        }
        // --help and --version end the reading: what follows is not looked at.
        const ProgramRun help = RunProgram(p.path, dir.Path(), {"--help", "--frobnicate"});
        EXPECT_EQ(help.Status, 0);
        EXPECT_NE(help.Out.find("sage: " + name), std::string::npos) << help.Out;
        const ProgramRun version = RunProgram(p.path, dir.Path(), {"--version", "--frobnicate"});
        EXPECT_EQ(version.Status, 0);
        EXPECT_NE(version.Out.find("4.0"), std::string::npos) << version.Out;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "a mistake wrote something";
}

// Something for each program to work on in `dir`; the arguments that go with it.
std::vector<std::string> WorkFor(const std::string& program, const std::filesystem::path& dir) {
    testing_support::WriteEgaPlt(dir);
    if (program == "huewarp") return {"--keys= Q{Enter}"};
    if (program == "huewarp-export") {
        // A result of colour 0 everywhere, and its palette.
        const auto memoryImage = [](std::size_t length) {
            std::string bytes{'\xFD',
                              0,
                              '\xA0',
                              0,
                              0,
                              static_cast<char>(length & 0xFF),
                              static_cast<char>(length >> 8)};
            return bytes + std::string(length, '\0');
        };
        std::ofstream(dir / "PIC.BLD", std::ios::binary) << memoryImage(64000);
        std::ofstream(dir / "PIC.PLT", std::ios::binary) << memoryImage(768);
        return {"PIC.BLD"};
    }
    if (program == "huewarp-prepare") {
        std::vector<std::uint8_t> rgb(40 * 30 * 3);
        for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7);
        std::string error;
        EXPECT_TRUE(formats::WritePng((dir / "in.png").string(), rgb.data(), 40, 30, error));
        return {"in.png"};
    }
    return {};
}

// "--option value" and "--option=value" are the same command line in every program: the same
// status, the same messages, the same files.
TEST(CommandLine, EveryProgramTakesAValueEitherWay) {
    for (const Program& p : Programs) {
        SCOPED_TRACE(p.name);
        ProgramRun runs[2];
        std::vector<std::string> listings[2];
        for (int form = 0; form < 2; ++form) {
            TempDir dir;
            std::vector<std::string> arguments =
                form == 0 ? p.valued : std::vector<std::string>{p.valued[0] + "=" + p.valued[1]};
            for (const std::string& each : WorkFor(p.name, dir.Path())) arguments.push_back(each);
            runs[form] = RunProgram(p.path, dir.Path(), arguments);
            for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
                listings[form].push_back(entry.path().filename().string());
            }
            std::sort(listings[form].begin(), listings[form].end());
        }
        EXPECT_EQ(runs[0].Status, 0) << runs[0].Err;
        EXPECT_EQ(runs[1].Status, 0) << runs[1].Err;
        EXPECT_EQ(runs[0].Err, runs[1].Err);
        EXPECT_EQ(listings[0], listings[1]);
        // The value reached the program: the file it names was written.
        if (p.valued[1].find('.') != std::string::npos) {
            EXPECT_NE(std::find(listings[0].begin(), listings[0].end(), p.valued[1]),
                      listings[0].end());
        }
    }
}

}  // namespace
