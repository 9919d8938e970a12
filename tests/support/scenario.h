// Whole-program runs on the headless backend, in a fresh temporary directory, with a key
// script; the machine, the files and the session stay for the assertions.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/backend.h"
#include "host/dos_files.h"
#include "host/machine.h"
#include "steps/colour_run.h"
#include "steps/steps.h"
#include "ui/run_report.h"
#include "ui/session.h"

namespace testing_support {

// A fresh directory under the system's temporary directory, removed with its contents.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    // Path() plus '/', the form the program keeps directories in.
    std::string Dir() const { return path_.string() + "/"; }

  private:
    std::filesystem::path path_;
};

// Runs with the working directory changed, and changes it back.
class ScopedChdir {
  public:
    explicit ScopedChdir(const std::filesystem::path& dir);
    ~ScopedChdir();

  private:
    std::filesystem::path previous_;
};

void WriteBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file);
// EGA.PLT as the program expects it beside it: the standard 64-colour table.
void WriteEgaPlt(const std::filesystem::path& dir);
// EGA350SC.001 of bands that differ row by row (every block of a picture of it averages other
// colours), its palette record EGAPAL16.001, and EGA.PLT.
void WriteBandedEgaCapture(const std::filesystem::path& dir);
// A memory-image file: FDh, segment, offset, length, data.
std::vector<std::uint8_t> MemoryImage(const std::vector<std::uint8_t>& data,
                                      std::uint16_t segment = 0, std::uint16_t offset = 0);

// A machine, its files and a session on the headless backend, for steps called directly.
struct HeadlessSession {
    explicit HeadlessSession(host::Adapter adapter = host::Adapter::Vga) : Backend(adapter) {}
    host::HeadlessBackend Backend;
    host::Machine Machine{Backend};
    host::DosFiles Files;
    ui::Session Session{Machine, Files};
};

// The characters of `length` text cells from column `from` of a row, as bytes.
std::string Cells(const host::Machine& m, int row, int from, int length);
std::string Upper(std::string s);

// The message of the fatal end a report holds ("" for none), once checked that the end's
// identity gives that message: its condition's words (after what was found), or the message of
// its file error's number.
std::string FatalMessage(const ui::RunReport& report);

struct Scenario {
    host::Adapter Adapter = host::Adapter::Vga;
    std::string Keys;
    // Runs before the program starts, with the working directory already changed.
    std::function<void(host::DosFiles&)> BeforeRun;
    // With a first step, start-up is skipped: the loop starts there, after `Prepare` has set
    // the session up (the state a real run would have reached).
    std::optional<steps::Step> FirstStep;
    std::function<void(ui::Session&)> Prepare;
    // The same for the conversion state (the engine and its column table).
    std::function<void(steps::ColourRun&)> PrepareColour;
    // Called at every keyboard poll that reaches the backend, that is once the key script is
    // used up: a test can watch what a rendering shows row by row.
    std::function<void(host::Machine&)> OnPoll;
    // Called once, when the program first waits for a key after the script is used up: a test
    // can change the files under the program, raise a signal, or type ahead more keys (the
    // run goes on with them; without any it ends as a used-up script does).
    std::function<void(host::Machine&)> OnWait;
    // With it the run is paced and this is called for every row of a rendering, with the
    // row's share of the time the rendering is watched; without it nothing is paced.
    std::function<void(host::Machine&, std::chrono::microseconds)> OnPace;
};

struct ScenarioRun {
    std::unique_ptr<host::HeadlessBackend> Backend;
    std::unique_ptr<host::Machine> Machine;
    std::unique_ptr<host::DosFiles> Files;
    std::unique_ptr<ui::Session> Session;
    std::unique_ptr<steps::ColourRun> Colour;
    int ExitStatus = -1;

    // Row of the current screen (text rows, or the graphics shadow grid), 1-based, UTF-8.
    std::string Row(int row) const { return Machine->RowText(row); }
    std::string Screen() const { return Machine->DumpText(); }
    int Beeps() const { return Machine->BeepCount(); }
};

// Runs the program in dir (the working directory) until it ends.
ScenarioRun RunScenario(const std::filesystem::path& dir, const Scenario& scenario);

}  // namespace testing_support
