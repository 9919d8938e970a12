// The one record of shared state and the fixed buffers, created at start-up and kept for the
// whole run of the program; every screen of the program works on it.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/dos_files.h"
#include "host/machine.h"
#include "ui/exit_status.h"
#include "ui/run_report.h"

namespace ui {

// A colour as the program keeps it: red, green and blue, 0-63 each once loaded.
struct Colour {
    int Red = 0, Green = 0, Blue = 0;
    friend bool operator==(const Colour&, const Colour&) = default;
};

// What the source is, which says where its palette comes from.
enum class SourceFormat {
    EgaCapture = 0,
    VgaCapture = 1,
    WorkImage = 2
};  // XEGA is an EGA capture

// The block of source pixels each output pixel averages; the value is its pixel count.
enum class BlockSize { TwoByTwo = 4, ThreeByThree = 9 };
constexpr int PixelsPerBlock(BlockSize block) {
    return static_cast<int>(block);
}

// The answer to the abort question, and so how a pass or a rendering ended.
enum class Abort { No, Confirmed };

// How the file picker was left: a name chosen, Space (another directory), or Esc.
enum class PickerResult { Chosen, ChangeDirectory, Left };

inline constexpr int WorkBufferBytes = 64010;  // 32,005 16-bit cells
inline constexpr int PaletteBufferBytes = 777;

struct SessionState {
    bool NoVga = false;
    std::string SourceDir;  // ends with '/'
    std::string WorkDisk;   // ends with '/'
    char SourceKind = 0;    // main-menu key, upper-cased
    ui::SourceFormat SourceFormat = ui::SourceFormat::EgaCapture;
    std::string SourcePath;
    std::string PaletteFile;
    int ImageWidth = 0, ImageHeight = 0;
    int RowLength = 0, RowCount = 0;
    int SourceColours = 16;
    std::string ChosenName;
    std::string GifName;
    std::string FileMask;
    int PickerCount = 0, PickerPage = 0;
    PickerResult PickerStatus = PickerResult::Chosen;
    std::string OutputName;
    float FreeBytes = 0, RequiredBytes = 0;
};

// The file picker's listing, kept from one page to the next: the matching names in the
// host's listing order.
struct PickerSearch {
    std::vector<std::string> Names;
};

// Parameters and state of the colour generation and the secondary step.
struct RunState {
    int MatchCutoff = 40;
    BlockSize Matrix = BlockSize::TwoByTwo;
    std::string TypeLabel = "Type:2x2 ";
    int LastIndex = 0;
    int PromptColour = 0;
    int LinesDone = 0;
    int SourceHandle = 0;
    bool SecondaryStarted = false;
};

struct Session {
    Session(host::Machine& m, host::DosFiles& f) : machine(m), files(f) {}

    host::Machine& machine;
    host::DosFiles& files;
    SessionState state;
    RunState run;
    PickerSearch pickerSearch;
    RunReport report;

    std::array<Colour, 16> SourcePalette{};  // the source's colours, as edited
    std::array<std::uint8_t, WorkBufferBytes> ImageBuffer{};
    std::array<std::uint8_t, WorkBufferBytes> LineBuffer{};  // starts with the line window
    std::array<std::uint8_t, PaletteBufferBytes> PaletteBuffer{};
    std::array<std::uint8_t, 768> DacImage{};

    ExitStatus exitStatus = ExitStatus::Quit;
};

}  // namespace ui
