// How the program ends as a person at a shell sees it: the exit status, and on standard error,
// once the screen is given back, the cause of every end that is not a quit. The program runs
// as its own process here.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/gif_fixture.h"
#include "support/program_run.h"
#include "support/scenario.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;  // its shadow memory needs more than any limit below
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif

constexpr rlim_t MiB = 1 << 20;

void WriteText(const fs::path& file, const std::string& text) {
    WriteBytes(file, std::vector<std::uint8_t>(text.begin(), text.end()));
}

struct EndCase {
    const char* name;
    std::function<void(const fs::path& here)> arrange;
    std::string keys;  // "{here}" stands for the folder the program runs in
    std::vector<std::string> options;
    std::optional<rlim_t> fileSizeLimit;
    int status;
    std::vector<std::string> said;    // parts of standard error, in this order
    std::vector<std::string> absent;  // files that must not be there afterwards
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class Ends : public ::testing::TestWithParam<EndCase> {};

TEST_P(Ends, NameTheirCauseOnStandardError) {
    const EndCase& c = GetParam();
    TempDir here;
    WriteEgaPlt(here.Path());
    if (c.arrange) c.arrange(here.Path());
    std::string keys = c.keys;
    if (const auto at = keys.find("{here}"); at != std::string::npos)
        keys.replace(at, 6, here.Dir());
    std::vector<std::string> arguments = {"--display=headless", "--keys=" + keys};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const ProgramRun run =
        RunProgram(HUEWARP_PROGRAM_PATH, here.Path(), arguments, c.fileSizeLimit);
    EXPECT_EQ(run.Status, c.status) << run.Err;
    std::size_t from = 0;
    for (const std::string& part : c.said) {
        const std::size_t at = run.Err.find(part, from);
        EXPECT_NE(at, std::string::npos) << "'" << part << "' in:\n" << run.Err;
        if (at != std::string::npos) from = at + part.size();
    }
    for (const std::string& name : c.absent) EXPECT_FALSE(fs::exists(here.Path() / name)) << name;
    for (const auto& entry : fs::directory_iterator(here.Path()))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

INSTANTIATE_TEST_SUITE_P(
    Table, Ends,
    ::testing::Values(
        // The screen shows only the DOS code; standard error says what could not be made.
        EndCase{"WorkRasterNotCreated",
                [](const fs::path& here) {
                    WriteBytes(here / "cat.gif", EncodeGif(MakePicture(16, 8, 4)));
                    fs::create_directories(here / "work" / "TEMP.RAW");
                },
                " G {Enter}{here}work/{Enter}{Enter}",
                {},
                std::nullopt,
                2,
                {"huewarp: TEMP.RAW cannot be created on the work disk.\n",
                 "work/TEMP.RAW: ", "(DOS error 5)\n"},
                {"TEMP.IMG"}},
        // A file error's message, then the file and the host's reason: the result does not fit
        // under the file-size limit (the work files before it do). Nothing of the result stays.
        EndCase{"FileErrorNamesTheFile",
                [](const fs::path& here) { WriteBandedEgaCapture(here); },
                " E{Enter}PIC{Enter}40{Enter}A{Enter}Y",
                {"--adapter=colour"},
                rlim_t{40000},
                1,
                {"huewarp: Drive/Directory FULL !\n", "huewarp: PIC.BLD: File too large\n"},
                {"PIC.BLD", "PIC.PLT"}},
        EndCase{"ScriptRanOut",
                nullptr,
                " ",
                {},
                std::nullopt,
                3,
                {"huewarp: the key script ran out while the program waited for a key at: "},
                {}},
        // The dump is whole or not there at all, and a full disk is called one.
        EndCase{"DumpOnAFullDisk",
                [](const fs::path& here) { WriteText(here / "screen.txt", "an earlier dump"); },
                " Qn",
                {"--dump-screen=screen.txt"},
                rlim_t{100},
                74,
                {"huewarp: cannot write screen.txt: the disk is full ("},
                {}}),
    [](const ::testing::TestParamInfo<EndCase>& p) { return std::string(p.param.name); });

TEST(ProgramEnds, ADumpThatCannotBeWrittenLeavesTheEarlierOneWhole) {
    TempDir here;
    WriteEgaPlt(here.Path());
    WriteText(here.Path() / "screen.txt", "an earlier dump");
    const ProgramRun run =
        RunProgram(HUEWARP_PROGRAM_PATH, here.Path(),
                   {"--display=headless", "--keys= Qn", "--dump-screen=screen.txt"}, rlim_t{100});
    EXPECT_EQ(run.Status, 74);
    const std::vector<std::uint8_t> kept = ReadBytes(here.Path() / "screen.txt");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "an earlier dump");
}

// Memory the host cannot give ends the program in one line and a status of its own, never in
// an abort; a key file at the largest size taken costs about its own size.
TEST(ProgramEnds, MemoryRunningOutIsOneLineAndAKeyFileCostsAboutItsSize) {
    if (Sanitized) GTEST_SKIP() << "the sanitizer's shadow memory does not fit the limits";
    TempDir here;
    WriteEgaPlt(here.Path());
    WriteText(here.Path() / "big.keys", " " + std::string(16 * MiB - 1, 'Z'));
    const std::vector<std::string> arguments = {"--display=headless", "--keys-file=big.keys"};

    const ProgramRun starved =
        RunProgram(HUEWARP_PROGRAM_PATH, here.Path(), arguments, std::nullopt, 24 * MiB);
    EXPECT_EQ(starved.Signal, 0);
    EXPECT_EQ(starved.Status, 71);
    EXPECT_EQ(starved.Err, "huewarp: out of memory\n");

    // The file twice (as read, and as the options hold it) and the script in about its size:
    // a record per key would need hundreds of megabytes.
    const ProgramRun fed =
        RunProgram(HUEWARP_PROGRAM_PATH, here.Path(), arguments, std::nullopt, 80 * MiB);
    EXPECT_EQ(fed.Signal, 0);
    EXPECT_EQ(fed.Status, 3) << fed.Err;  // every key refused at the main menu, then used up
}

}  // namespace
