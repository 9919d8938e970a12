// The small records of the program's state. Each step is handed the records it reads or
// writes, never the whole session (src/ui/session.h owns them for the run of the program).
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "engine/block_size.h"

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

// The answer to the abort question, and so how a pass or a rendering ended.
enum class Abort { No, Confirmed };

inline constexpr int WorkBufferBytes = 64010;  // 32,005 16-bit cells
inline constexpr int PaletteBufferBytes = 777;

// What start-up found the adapter can show: without the 256-colour mode the run goes on in
// memory and shows its progress in text.
struct Display {
    bool NoVga = false;
};

// The source: chosen in the menus and the picker, sized by the import or the work files, its
// palette loaded (and edited) before the run.
struct Source {
    char Kind = 0;  // main-menu key, upper-cased
    SourceFormat Format = SourceFormat::EgaCapture;
    std::string Dir;  // ends with '/'
    std::string Path;
    std::string PaletteFile;
    std::string ChosenName;  // as chosen in the picker; shown with the output-name prompt
    // The picture file being imported, or TEMP.RAW once the source is the work image of a
    // reuse (key T): the name its import and the output-name step show.
    std::string ImportedName;
    int ImageWidth = 0, ImageHeight = 0;
    int RowLength = 0, RowCount = 0;  // the stored rows, at most the picture's size
    int Colours = 16;
    std::array<Colour, 16> Palette{};  // the source's colours, as edited
};

// The directory the raster and the renderings go to, and its space.
struct WorkDisk {
    std::string Path;  // ends with '/'
    float FreeBytes = 0, RequiredBytes = 0;
};

// What the person asked of a conversion, and where the run stands.
struct RunParameters {
    std::string OutputName;
    int MatchCutoff = 40;
    engine::BlockSize Matrix = engine::BlockSize::TwoByTwo;
    std::string TypeLabel = "Type:2x2 ";
    int LastIndex = 0;
    int PromptColour = 0;
    int LinesDone = 0;
    int SourceHandle = 0;
    bool SecondaryStarted = false;
};

// The fixed buffers, allocated once for the whole run of the program.
struct PictureBuffers {
    std::array<std::uint8_t, WorkBufferBytes> ImageBuffer{};
    std::array<std::uint8_t, WorkBufferBytes> LineBuffer{};  // starts with the line window
    std::array<std::uint8_t, PaletteBufferBytes> PaletteBuffer{};
    std::array<std::uint8_t, 768> DacImage{};
};

}  // namespace ui
