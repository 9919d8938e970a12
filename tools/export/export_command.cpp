#include "export_command.h"

#include <map>

#include "file_access.h"

namespace tools {

const char* ExportHelpText() {
    return R"(Usage: huewarp-export [OPTIONS] PICTURE [PALETTE] -o OUT.png

Writes a HUEWARP picture, or one of the 16-colour sources it was made from, as a
true-colour PNG. Colour components of 0 to 63 become v * 255 / 63, rounded.

The picture (one of):
  PIC.BLD [PIC.PLT]         a 320x200 result and its palette; without PALETTE the
                            .PLT of the same name beside the .BLD
  --raw FILE.RAW [PAL.PLT]  a secondary rendering (MVGASCRN.RAW) and its palette;
                            without PALETTE the .PLT of the same name beside it
  --capture FILE            a screen capture: EGA350SC.nnn (640x350), XGA480SC.nnn
                            or VGA480SC.nnn (640x480), with its palette file
                            EGAPAL16.nnn, XGAPAL16.nnn or VGAPAL16.nnn beside it
  --temp DIR                the work files of a GIF import: TEMP.IMG (the size) and
                            TEMP.PLT (the colours) in DIR, TEMP.RAW in the work disk
                            that DIR/TEMP.DRV names, or else in DIR
  --gif FILE                a GIF file, in its own 8-bit colours
  A PICTURE without one of these options is told by its name: *.BLD, *.RAW,
  *.GIF, EGA350SC.*, XGA480SC.*, VGA480SC.*, TEMP.RAW (its work files beside
  it) or a directory (its work files).

Picture details:
  --size WxH                the size of a raw picture; by default the file's length
                            tells it, which must be that of 320x400, 360x480,
                            640x350, 640x400, 640x480 or 800x600
  --kind E|X|V              the kind of a capture whose name does not tell it
  --palette FILE            the palette file, instead of the one beside the picture
  --ega-plt FILE            EGA.PLT for E and X captures (default: beside the
                            capture, else in the current directory)
  --temp-raw FILE           TEMP.RAW itself, wherever it is

Output:
  -o, --output FILE.png     the PNG; it appears only when complete
  --aspect                  stretch to the 4:3 shape the picture had on screen:
                            the width times the smallest whole factor reaching 640,
                            the height 3/4 of that (320x200 and 320x400 become
                            640x480, 360x480 becomes 720x540); nearest pixels
  --side-by-side SOURCE     put SOURCE (a picture told by its name, as above) on the
                            left and the picture on the right, in one PNG; --aspect
                            applies to both, which brings them to the same scale
  -h, --help                this text
  --version                 the version

Examples:
  huewarp-export PIC.BLD PIC.PLT -o pic.png
  huewarp-export --raw MVGASCRN.RAW --size 640x480 MVGASCRN.PLT -o big.png
  huewarp-export --capture EGA350SC.001 --aspect -o source.png
  huewarp-export PIC.BLD --aspect --side-by-side EGA350SC.001 -o compare.png

Exit status: 0 written; 1 an input file is missing or damaged, or the PNG cannot
be written (no PNG is left behind); 2 the command line is wrong.
)";
}

namespace {

enum class Option {
    Output,
    Raw,
    Size,
    Capture,
    Kind,
    Palette,
    EgaPlt,
    Temp,
    TempRaw,
    Gif,
    Aspect,
    SideBySide,
    Help,
    Version
};

struct OptionInfo {
    Option option;
    bool takesValue;
};

const std::map<std::string, OptionInfo>& Options() {
    static const std::map<std::string, OptionInfo> options{
        {"-o", {Option::Output, true}},
        {"--output", {Option::Output, true}},
        {"--raw", {Option::Raw, true}},
        {"--size", {Option::Size, true}},
        {"--capture", {Option::Capture, true}},
        {"--kind", {Option::Kind, true}},
        {"--palette", {Option::Palette, true}},
        {"--ega-plt", {Option::EgaPlt, true}},
        {"--temp", {Option::Temp, true}},
        {"--temp-raw", {Option::TempRaw, true}},
        {"--gif", {Option::Gif, true}},
        {"--aspect", {Option::Aspect, false}},
        {"--side-by-side", {Option::SideBySide, true}},
        {"-h", {Option::Help, false}},
        {"--help", {Option::Help, false}},
        {"--version", {Option::Version, false}},
    };
    return options;
}

ExportCommand Usage(std::string problem) {
    ExportCommand command;
    command.action = ExportCommand::Action::Usage;
    command.problem = std::move(problem);
    return command;
}

}  // namespace

ExportCommand ParseExportCommand(const std::vector<std::string>& arguments) {
    std::optional<PictureSource> chosen;  // from --raw, --capture, --temp, --gif
    std::vector<std::string> positional;
    std::optional<std::string> size, kind, palette, egaPlt, tempRaw, sideBySide, output;
    bool aspect = false;
    bool optionsEnded = false;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            positional.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = argument;
        std::optional<std::string> value;
        if (const auto equals = argument.find('=');
            argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
        }
        const auto found = Options().find(name);
        if (found == Options().end()) return Usage("unknown option " + name);
        const OptionInfo info = found->second;
        if (info.takesValue && !value) {
            if (i + 1 >= arguments.size()) return Usage(name + " needs a value");
            value = arguments[++i];
        } else if (!info.takesValue && value) {
            return Usage(name + " takes no value");
        }
        auto once = [&](std::optional<std::string>& slot) -> bool {
            if (slot) return false;
            slot = *value;
            return true;
        };
        auto choose = [&](SourceKind sourceKind) -> bool {
            if (chosen) return false;
            chosen = PictureSource{};
            chosen->kind = sourceKind;
            chosen->picture = *value;
            return true;
        };
        bool fresh = true;
        switch (info.option) {
            case Option::Help: {
                ExportCommand command;
                command.action = ExportCommand::Action::Help;
                return command;
            }
            case Option::Version: {
                ExportCommand command;
                command.action = ExportCommand::Action::Version;
                return command;
            }
            case Option::Aspect:
                aspect = true;
                break;
            case Option::Output:
                fresh = once(output);
                break;
            case Option::Size:
                fresh = once(size);
                break;
            case Option::Kind:
                fresh = once(kind);
                break;
            case Option::Palette:
                fresh = once(palette);
                break;
            case Option::EgaPlt:
                fresh = once(egaPlt);
                break;
            case Option::TempRaw:
                fresh = once(tempRaw);
                break;
            case Option::SideBySide:
                fresh = once(sideBySide);
                break;
            case Option::Raw:
                fresh = choose(SourceKind::Raw);
                break;
            case Option::Capture:
                fresh = choose(SourceKind::Capture);
                break;
            case Option::Temp:
                fresh = choose(SourceKind::Temp);
                break;
            case Option::Gif:
                fresh = choose(SourceKind::Gif);
                break;
        }
        if (!fresh) {
            return Usage(chosen && (info.option == Option::Raw || info.option == Option::Capture ||
                                    info.option == Option::Temp || info.option == Option::Gif)
                             ? "only one picture can be exported at a time"
                             : name + " given twice");
        }
    }

    PictureSource picture;
    std::size_t paletteArguments = 0;
    if (chosen) {
        picture = *chosen;
        paletteArguments = positional.size();
        if (picture.kind != SourceKind::Raw && !positional.empty()) {
            return Usage("unexpected argument " + positional.front());
        }
        if (picture.kind == SourceKind::Capture && !kind) {
            picture.captureKind = CaptureKindFromName(picture.picture);
        }
    } else {
        if (positional.empty()) return Usage("no picture given");
        auto named = SourceFromName(positional.front());
        if (!named) {
            return Usage("cannot tell what " + positional.front() +
                         " is; use --raw, --capture, --temp or --gif");
        }
        picture = *named;
        paletteArguments = positional.size() - 1;
        if (paletteArguments > 0 && picture.kind != SourceKind::Bld &&
            picture.kind != SourceKind::Raw) {
            return Usage("unexpected argument " + positional[1] +
                         " (only a .BLD or raw picture takes a palette file)");
        }
    }
    if (paletteArguments > 1) return Usage("unexpected argument " + positional.back());
    if (paletteArguments == 1) {
        if (palette) return Usage("the palette is given twice");
        palette = positional.back();
    }

    if (size) {
        if (picture.kind != SourceKind::Raw) return Usage("--size only goes with a raw picture");
        picture.size = ParsePictureSize(*size);
        if (!picture.size) return Usage("--size wants WIDTHxHEIGHT, such as 640x480");
    }
    if (kind) {
        if (picture.kind != SourceKind::Capture) return Usage("--kind only goes with --capture");
        picture.captureKind = CaptureKindFromLetter(*kind);
        if (!picture.captureKind) return Usage("--kind wants E, X or V");
    }
    if (picture.kind == SourceKind::Capture && !picture.captureKind) {
        return Usage("cannot tell the kind of capture " + picture.picture + "; give --kind");
    }
    if (palette) {
        if (picture.kind == SourceKind::Temp || picture.kind == SourceKind::Gif) {
            return Usage("--palette does not go with work files or a GIF");
        }
        picture.palette = *palette;
    }

    ExportCommand command;
    command.action = ExportCommand::Action::Export;
    if (sideBySide) {
        command.request.source = SourceFromName(*sideBySide);
        if (!command.request.source) {
            return Usage("cannot tell what " + *sideBySide + " is (--side-by-side)");
        }
    }
    // EGA.PLT and TEMP.RAW serve whichever of the two pictures needs them.
    bool egaPltUsed = false;
    bool tempRawUsed = false;
    for (PictureSource* each :
         {&picture, command.request.source ? &*command.request.source : nullptr}) {
        if (!each) continue;
        if (egaPlt && each->kind == SourceKind::Capture && each->captureKind != CaptureKind::Vga) {
            each->egaPlt = *egaPlt;
            egaPltUsed = true;
        }
        if (tempRaw && each->kind == SourceKind::Temp) {
            each->tempRaw = *tempRaw;
            tempRawUsed = true;
        }
    }
    if (egaPlt && !egaPltUsed) return Usage("--ega-plt only goes with an E or X capture");
    if (tempRaw && !tempRawUsed) return Usage("--temp-raw only goes with work files");
    if (!output) return Usage("no output file given (-o FILE.png)");
    // Only a .png name: a slip such as "-o PIC.BLD" must not replace a picture.
    if (UpperExtensionOf(*output) != "PNG") return Usage("the output must be a .png file");

    command.request.picture = picture;
    command.request.output = *output;
    command.request.aspect = aspect;
    return command;
}

}  // namespace tools
