/*
 * Helpers for whole-program tests: a temporary directory, a scoped change of working directory,
 * byte files and fixture files, and RunScenario. RunScenario builds the backend, machine, files,
 * session and colour state in dependency order, then runs the program to its exit. ScenarioRun
 * owns them through unique_ptr, so the references the machine and session hold stay valid for the
 * assertions after the run. WatchedBackend passes each keyboard poll, the first key wait and the
 * pacing to the scenario's hooks.
 */
#include "support/scenario.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <stdexcept>
#include <utility>

#include "app/run.h"
#include "formats/ega_palette.h"
#include "formats/memory_image.h"
#include "host/key_script.h"
#include "ui/error_trap.h"

namespace testing_support {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "huewarp-test-XXXXXX").string();
    // mkdtemp rewrites the X characters in place, which is why the pattern is a writable string.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overloads here and in ~ScopedChdir keep the destructors from throwing.
    std::filesystem::remove_all(path_, ec);
}

ScopedChdir::ScopedChdir(const std::filesystem::path& dir)
    : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
}

ScopedChdir::~ScopedChdir() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
}

void WriteBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // The stream state catches both a file that would not open and a failed write.
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    // Reads the whole file, of any length, including an empty one.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> MemoryImage(const std::vector<std::uint8_t>& data, std::uint16_t segment,
                                      std::uint16_t offset) {
    return formats::EncodeMemoryImage(segment, offset, data);
}

void WriteEgaPlt(const std::filesystem::path& dir) {
    const auto table = formats::StandardEgaTable();
    WriteBytes(dir / "EGA.PLT", MemoryImage({table.begin(), table.end()}));
}

void WriteBandedEgaCapture(const std::filesystem::path& dir) {
    std::vector<std::uint8_t> raster(640 * 350);
    for (std::size_t i = 0; i < raster.size(); ++i)
        raster[i] = static_cast<std::uint8_t>((i % 640 / 37 + i / 640 * 7) % 16);
    WriteBytes(dir / "EGA350SC.001", raster);
    WriteBytes(dir / "EGAPAL16.001", {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63, 0});
    WriteEgaPlt(dir);
}

namespace {

class WatchedBackend : public host::HeadlessBackend {
  public:
    WatchedBackend(host::Adapter adapter, std::function<void(host::Machine&)> onPoll,
                   std::function<void(host::Machine&)> onWait,
                   std::function<void(host::Machine&, std::chrono::microseconds)> onPace)
        : HeadlessBackend(adapter),
          onPoll_(std::move(onPoll)),
          onWait_(std::move(onWait)),
          onPace_(std::move(onPace)) {}
    std::optional<host::Key> PollKey(host::Machine& machine) override {
        if (onPoll_) onPoll_(machine);
        return HeadlessBackend::PollKey(machine);
    }
    host::Key WaitKey(host::Machine& machine) override {
        // std::exchange empties the hook, so it runs at most once. If the hook typed ahead keys,
        // the machine's own wait takes them; otherwise the backend's wait ends the run.
        if (auto hook = std::exchange(onWait_, nullptr)) {
            hook(machine);
            if (!machine.TypeAheadEmpty()) return machine.WaitKey();
        }
        return HeadlessBackend::WaitKey(machine);
    }
    void PaceWork(host::Machine& machine, std::chrono::microseconds share) override {
        // The base class is not called, so pacing does nothing but the hook.
        if (onPace_) onPace_(machine, share);
    }

  private:
    std::function<void(host::Machine&)> onPoll_;
    std::function<void(host::Machine&)> onWait_;
    std::function<void(host::Machine&, std::chrono::microseconds)> onPace_;
};

}  // namespace

std::string Cells(const host::Machine& m, int row, int from, int length) {
    std::string s;
    for (int c = from; c < from + length; ++c) s += static_cast<char>(m.CellAt(row, c).Ch);
    return s;
}

std::string Upper(std::string s) {
    // toupper needs the unsigned char cast, because a negative char value is undefined for it.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

ScenarioRun RunScenario(const std::filesystem::path& dir, const Scenario& scenario) {
    // The working directory changes only for the run and is restored when RunScenario returns.
    ScopedChdir inDir(dir);
    ScenarioRun run;
    run.Backend = std::make_unique<WatchedBackend>(scenario.Adapter, scenario.OnPoll,
                                                   scenario.OnWait, scenario.OnPace);
    // Backend before Machine and Files before Session, since each later object is built on the
    // earlier one.
    run.Machine = std::make_unique<host::Machine>(*run.Backend);
    // Pacing is turned on only when the scenario gives an OnPace hook.
    run.Machine->SetPacing(static_cast<bool>(scenario.OnPace));
    run.Machine->TypeAhead(host::KeyScript::Parse(scenario.Keys));
    run.Files = std::make_unique<host::DosFiles>();
    if (scenario.BeforeRun) scenario.BeforeRun(*run.Files);
    run.Session = std::make_unique<ui::Session>(*run.Machine, *run.Files);
    run.Colour = std::make_unique<steps::ColourRun>();
    if (scenario.Prepare) scenario.Prepare(*run.Session);
    if (scenario.PrepareColour) scenario.PrepareColour(*run.Colour);
    // With a FirstStep, RunToExitFrom starts the loop at that step and skips start-up.
    run.ExitStatus = ui::StatusCode(
        scenario.FirstStep ? app::RunToExitFrom(*run.Session, *run.Colour, *scenario.FirstStep)
                           : app::RunToExit(*run.Session, *run.Colour));
    return run;
}

std::string FatalMessage(const ui::RunReport& report) {
    if (!report.Fatal) return "";
    const ui::FatalEnd& end = *report.Fatal;
    // A file error's message must be the one for its number. Any other condition must have number
    // 0 and a message ending with the condition's words. A failure is recorded but does not stop
    // the test.
    if (end.What == ui::Condition::FileError) {
        EXPECT_EQ(end.Message, ui::ErrorMessageFor(end.ErrorNumber));
    } else {
        EXPECT_EQ(end.ErrorNumber, 0);
        EXPECT_TRUE(end.Message.ends_with(ui::ConditionMessage(end.What))) << end.Message;
    }
    return end.Message;
}

}  // namespace testing_support
