#include "export_command.h"

#include <map>
#include <string>

#include "file_access.h"
#include "host/command_line.h"
#include "raw_sizes.h"

namespace tools {

namespace {

// Words after `indent` blanks, a new line (indented the same) before a word that would reach
// past column `width`.
std::string Wrapped(const std::string& text, std::size_t indent, std::size_t width) {
    std::string out, line(indent, ' ');
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        if (line.size() > indent && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.assign(indent, ' ');
        }
        if (line.size() > indent) line += ' ';
        line += word;
        start = end + 1;
    }
    return out + line + "\n";
}

}  // namespace

const char* ExportHelpText() {
    static const std::string text =
        std::string(R"(Usage: huewarp-export [OPTIONS] PICTURE [PALETTE] -o OUT.png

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
)") + Wrapped("tells it, which must be that of " + RawSizesText(), 28, 78) +
        R"(  --kind E|X|V              the kind of a capture whose name does not tell it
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
    return text.c_str();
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

// A command line that cannot be carried out; ParseExportCommand turns it into Action::Usage.
struct UsageProblem {
    std::string text;
};

// The command line read token by token, before its parts are checked against each other.
struct Tokens {
    std::optional<ExportCommand::Action> early;  // -h or --version: nothing else matters
    std::optional<PictureSource> chosen;         // from --raw, --capture, --temp, --gif
    std::vector<std::string> positional;
    std::optional<std::string> size, kind, palette, egaPlt, tempRaw, sideBySide, output;
    bool aspect = false;
};

bool ChoosesPicture(Option option) {
    return option == Option::Raw || option == Option::Capture || option == Option::Temp ||
           option == Option::Gif;
}

SourceKind PictureKindOf(Option option) {
    switch (option) {
        case Option::Raw:
            return SourceKind::Raw;
        case Option::Capture:
            return SourceKind::Capture;
        case Option::Temp:
            return SourceKind::Temp;
        default:
            return SourceKind::Gif;
    }
}

// The slot an option that may be given once fills (nullptr: --aspect, -h, --version and the
// picture options, which are handled on their own).
std::optional<std::string>* SlotOf(Option option, Tokens& tokens) {
    switch (option) {
        case Option::Output:
            return &tokens.output;
        case Option::Size:
            return &tokens.size;
        case Option::Kind:
            return &tokens.kind;
        case Option::Palette:
            return &tokens.palette;
        case Option::EgaPlt:
            return &tokens.egaPlt;
        case Option::TempRaw:
            return &tokens.tempRaw;
        case Option::SideBySide:
            return &tokens.sideBySide;
        default:
            return nullptr;
    }
}

// One option with its value (if it takes one) into the tokens.
void TakeOption(Option option, const std::string& name, const std::optional<std::string>& value,
                Tokens& tokens) {
    if (option == Option::Help) {
        tokens.early = ExportCommand::Action::Help;
    } else if (option == Option::Version) {
        tokens.early = ExportCommand::Action::Version;
    } else if (option == Option::Aspect) {
        tokens.aspect = true;
    } else if (ChoosesPicture(option)) {
        if (tokens.chosen) throw UsageProblem{"only one picture can be exported at a time"};
        tokens.chosen = PictureSource{};
        tokens.chosen->kind = PictureKindOf(option);
        tokens.chosen->picture = *value;
    } else {
        std::optional<std::string>& slot = *SlotOf(option, tokens);
        if (slot) throw UsageProblem{name + " given twice"};
        slot = *value;
    }
}

// Options (with "--name=value" or the value in the next argument) and the other arguments;
// "--" ends the options. Stops at -h or --version.
Tokens ReadTokens(const std::vector<std::string>& arguments) {
    Tokens tokens;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size() && !tokens.early; ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            tokens.positional.push_back(argument);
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
        if (found == Options().end()) throw UsageProblem{host::UnknownOption(name)};
        const OptionInfo info = found->second;
        if (info.takesValue && !value) {
            if (i + 1 >= arguments.size()) throw UsageProblem{name + " needs a value"};
            value = arguments[++i];
        } else if (!info.takesValue && value) {
            throw UsageProblem{name + " takes no value"};
        }
        TakeOption(info.option, name, value, tokens);
    }
    return tokens;
}

// The picture: the one an option chose, else the first argument told by its name; a further
// argument is its palette file.
PictureSource ChoosePicture(Tokens& tokens) {
    const std::vector<std::string>& positional = tokens.positional;
    PictureSource picture;
    std::size_t paletteArguments = 0;
    if (tokens.chosen) {
        picture = *tokens.chosen;
        paletteArguments = positional.size();
        if (picture.kind != SourceKind::Raw && !positional.empty()) {
            throw UsageProblem{host::UnexpectedArgument(positional.front())};
        }
        if (picture.kind == SourceKind::Capture && !tokens.kind) {
            picture.captureKind = CaptureKindFromName(picture.picture);
        }
    } else {
        if (positional.empty()) throw UsageProblem{"no picture given"};
        auto named = SourceFromName(positional.front());
        if (!named) {
            throw UsageProblem{"cannot tell what " + positional.front() +
                               " is; use --raw, --capture, --temp or --gif"};
        }
        picture = *named;
        paletteArguments = positional.size() - 1;
        if (paletteArguments > 0 && picture.kind != SourceKind::Bld &&
            picture.kind != SourceKind::Raw) {
            throw UsageProblem{host::UnexpectedArgument(positional[1]) +
                               " (only a .BLD or raw picture takes a palette file)"};
        }
    }
    if (paletteArguments > 1) throw UsageProblem{host::UnexpectedArgument(positional.back())};
    if (paletteArguments == 1) {
        if (tokens.palette) throw UsageProblem{"the palette is given twice"};
        tokens.palette = positional.back();
    }
    return picture;
}

// --size, --kind and --palette, each only where the picture can use it.
void ApplyPictureDetails(const Tokens& tokens, PictureSource& picture) {
    if (tokens.size) {
        if (picture.kind != SourceKind::Raw) {
            throw UsageProblem{"--size only goes with a raw picture"};
        }
        picture.size = ParsePictureSize(*tokens.size);
        if (!picture.size) throw UsageProblem{"--size wants WIDTHxHEIGHT, such as 640x480"};
    }
    if (tokens.kind) {
        if (picture.kind != SourceKind::Capture) {
            throw UsageProblem{"--kind only goes with --capture"};
        }
        picture.captureKind = CaptureKindFromLetter(*tokens.kind);
        if (!picture.captureKind) throw UsageProblem{"--kind wants E, X or V"};
    }
    if (picture.kind == SourceKind::Capture && !picture.captureKind) {
        throw UsageProblem{"cannot tell the kind of capture " + picture.picture + "; give --kind"};
    }
    if (tokens.palette) {
        if (picture.kind == SourceKind::Temp || picture.kind == SourceKind::Gif) {
            throw UsageProblem{"--palette does not go with work files or a GIF"};
        }
        picture.palette = *tokens.palette;
    }
}

// The --side-by-side source, told by its name.
std::optional<PictureSource> ChooseSideBySide(const Tokens& tokens) {
    if (!tokens.sideBySide) return std::nullopt;
    auto source = SourceFromName(*tokens.sideBySide);
    if (!source) {
        throw UsageProblem{"cannot tell what " + *tokens.sideBySide + " is (--side-by-side)"};
    }
    return source;
}

// EGA.PLT and TEMP.RAW serve whichever of the two pictures needs them.
void ShareEgaPltAndTempRaw(const Tokens& tokens, ExportRequest& request) {
    bool egaPltUsed = false;
    bool tempRawUsed = false;
    for (PictureSource* each : {&request.picture, request.source ? &*request.source : nullptr}) {
        if (!each) continue;
        if (tokens.egaPlt && each->kind == SourceKind::Capture &&
            each->captureKind != CaptureKind::Vga) {
            each->egaPlt = *tokens.egaPlt;
            egaPltUsed = true;
        }
        if (tokens.tempRaw && each->kind == SourceKind::Temp) {
            each->tempRaw = *tokens.tempRaw;
            tempRawUsed = true;
        }
    }
    if (tokens.egaPlt && !egaPltUsed) {
        throw UsageProblem{"--ega-plt only goes with an E or X capture"};
    }
    if (tokens.tempRaw && !tempRawUsed) {
        throw UsageProblem{"--temp-raw only goes with work files"};
    }
}

// Only a .png name: a slip such as "-o PIC.BLD" must not replace a picture.
std::string CheckedOutput(const Tokens& tokens) {
    if (!tokens.output) throw UsageProblem{"no output file given (-o FILE.png)"};
    if (UpperExtensionOf(*tokens.output) != "PNG") {
        throw UsageProblem{"the output must be a .png file"};
    }
    return *tokens.output;
}

}  // namespace

ExportCommand ParseExportCommand(const std::vector<std::string>& arguments) {
    ExportCommand command;
    try {
        Tokens tokens = ReadTokens(arguments);
        if (tokens.early) {
            command.action = *tokens.early;
            return command;
        }
        PictureSource picture = ChoosePicture(tokens);
        ApplyPictureDetails(tokens, picture);
        command.request.source = ChooseSideBySide(tokens);
        command.request.picture = picture;
        ShareEgaPltAndTempRaw(tokens, command.request);
        command.request.output = CheckedOutput(tokens);
        command.request.aspect = tokens.aspect;
        command.action = ExportCommand::Action::Export;
        return command;
    } catch (const UsageProblem& problem) {
        ExportCommand usage;
        usage.action = ExportCommand::Action::Usage;
        usage.problem = problem.text;
        return usage;
    }
}

}  // namespace tools
