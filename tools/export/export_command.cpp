/*
 * Turns the huewarp-export argument list into an ExportCommand: help or version, a usage problem
 * with its text, or a checked ExportRequest. host::ReadOptions reads the line against the
 * Options() table, and TakeOption gathers each option into Tokens, refusing any option given
 * twice. The Tokens are then checked against each other in a fixed order: the outputs and
 * pictures, then each picture's details, the --side-by-side source, the sharing of EGA.PLT and
 * TEMP.RAW, and the --palette-out name. Every usage problem is thrown as host::CommandLineProblem
 * and caught once in ParseExportCommand. The help text is built here too, with the raw sizes and
 * palette formats taken from their own tables.
 */
#include "export_command.h"

#include <algorithm>
#include <map>
#include <string>

#include "file_access.h"
#include "formats/png_names.h"
#include "host/command_line.h"
#include "palette_files.h"
#include "raw_sizes.h"

namespace tools {

namespace {

// Words after `indent` blanks, a new line (indented the same) before a word that would reach
// past column `width`.
std::string Wrapped(const std::string& text, std::size_t indent, std::size_t width) {
    // `line` always begins with `indent` blanks, so `line.size() > indent` means at least one word
    // is already on it.
    std::string out, line(indent, ' ');
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        // A break comes only when the line already holds a word, so a word longer than the width
        // still gets a line of its own. Example with indent 2 and width 5: "a bb" puts "  a" on
        // the line; "bb" would make 3 + 1 + 2 = 6 > 5, so "  a\n" is emitted and "bb" starts a new
        // line "  bb".
        if (line.size() > indent && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.assign(indent, ' ');
        }
        if (line.size() > indent) line += ' ';
        line += word;
        // After the last word `end` is text.size(), so `start` moves past the end and the loop
        // stops.
        start = end + 1;
    }
    // The last line always ends in a newline. Empty text gives only the indent and a newline.
    return out + line + "\n";
}

// The palette formats, one a line under the --palette-out option.
std::string PaletteFormatsHelp() {
    std::string text = "one of, by its extension:\n";
    for (const PaletteFormatInfo& info : PaletteFormats) {
        // The 28 blanks line each format up under the option descriptions in the help text.
        text += std::string(28, ' ') + "." + info.extension + " " + info.name + ": " + info.readBy +
                "\n";
    }
    // The last newline is dropped because the text that follows in the help already begins with
    // one. With no formats, only the heading line is left, without its newline.
    return text.substr(0, text.size() - 1);
}

}  // namespace

const char* ExportHelpText() {
    // The string is built on the first call only and is never changed, so the pointer returned
    // from c_str() stays valid for every later caller.
    static const std::string text =
        std::string(R"(Usage: huewarp-export [OPTIONS] PICTURE [PALETTE] -o OUT.png
       huewarp-export [OPTIONS] PICTURE [PALETTE] [PICTURE [PALETTE]...] -o DIR

Writes a HUEWARP picture, or one of the 16-colour sources it was made from, as
a PNG: 8-bit indexed, with the picture's own palette indices and colours (its
colour table is the picture's palette, entry for entry); in true colour with
--rgb, and where a picture has no one palette (--side-by-side, a GIF whose
image does not fill its screen). Colour components of 0 to 63 become
v * 255 / 63, rounded.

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
  -o, --output DIR          an existing folder: each picture's PNG goes there
                            under its name in lower case (PIC.BLD: pic.png;
                            pictures of one name keep their extension:
                            mvgascrn-raw.png); several pictures may be given,
                            each told by its name and followed by its palette
                            file where it takes one
  --aspect                  stretch to the 4:3 shape the picture had on screen:
                            the width times the smallest whole factor reaching 640,
                            the height 3/4 of that (320x200 and 320x400 become
                            640x480, 360x480 becomes 720x540); nearest pixels,
                            so the picture keeps its palette
  --side-by-side SOURCE     put SOURCE (a picture told by its name, as above) on the
                            left and the picture on the right, in one PNG; --aspect
                            applies to both, which brings them to the same scale
  --rgb                     a true-colour PNG instead of an indexed one
  --palette-out FILE        also write the picture's palette, every entry in
                            index order, as )" +
        PaletteFormatsHelp() + R"(
                            -o may then be left out
  -h, --help                this text
  --version                 the version

Examples:
  huewarp-export PIC.BLD PIC.PLT -o pic.png
  huewarp-export --aspect PIC.BLD MVGASCRN.RAW -o .
  huewarp-export --raw MVGASCRN.RAW --size 640x480 MVGASCRN.PLT -o big.png
  huewarp-export --capture EGA350SC.001 --aspect -o source.png
  huewarp-export PIC.BLD --aspect --side-by-side EGA350SC.001 -o compare.png
  huewarp-export PIC.BLD --palette-out pic.gpl

Exit status: 0 written; 1 an input file is missing or damaged, or a file
cannot be written (none is left half-written; the system's reason is given);
2 the command line is wrong.
)";
    return text.c_str();
}

namespace {

// Plain ints used as option ids in the OptionRule table and compared with GivenOption::Id.
enum Option {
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
    TrueColour,
    PaletteOut,
    Help,
    Version
};

const std::map<std::string, host::OptionRule>& Options() {
    // The second field is true for every option whose value TakeOption reads through Value, and
    // false for the two flags. Each pair of spellings such as -o and --output shares one id, so
    // either spelling fills the same slot.
    static const std::map<std::string, host::OptionRule> options{
        {"-o", {Output, true}},
        {"--output", {Output, true}},
        {"--raw", {Raw, true}},
        {"--size", {Size, true}},
        {"--capture", {Capture, true}},
        {"--kind", {Kind, true}},
        {"--palette", {Palette, true}},
        {"--ega-plt", {EgaPlt, true}},
        {"--temp", {Temp, true}},
        {"--temp-raw", {TempRaw, true}},
        {"--gif", {Gif, true}},
        {"--aspect", {Aspect, false}},
        {"--side-by-side", {SideBySide, true}},
        {"--rgb", {TrueColour, false}},
        {"--palette-out", {PaletteOut, true}},
        {"-h", {Help, false, true}},
        {"--help", {Help, false, true}},
        {"--version", {Version, false, true}},
    };
    return options;
}

using UsageProblem = host::CommandLineProblem;

// The command line read option by option, before its parts are checked against each other.
struct Tokens {
    // At most one picture can be chosen by option. Every other picture comes from `positional` and
    // is recognised by its name.
    std::optional<PictureSource> chosen;  // from --raw, --capture, --temp, --gif
    // The bare arguments, in the order they were given. Their meaning (picture or palette) is
    // settled later by ChooseOnePicture or ChoosePictures.
    std::vector<std::string> positional;
    std::optional<std::string> size, kind, palette, egaPlt, tempRaw, sideBySide, output, paletteOut;
    bool aspect = false;
    bool trueColour = false;
};

// .BLD pictures have no option of their own and are only recognised by name.
bool ChoosesPicture(int option) {
    return option == Raw || option == Capture || option == Temp || option == Gif;
}

// Called only after ChoosesPicture, so the default case covers --gif alone.
SourceKind PictureKindOf(int option) {
    switch (option) {
        case Raw:
            return SourceKind::Raw;
        case Capture:
            return SourceKind::Capture;
        case Temp:
            return SourceKind::Temp;
        default:
            return SourceKind::Gif;
    }
}

// The slot an option that may be given once fills (nullptr: the flags and the picture
// options, which are handled on their own).
std::optional<std::string>* SlotOf(int option, Tokens& tokens) {
    switch (option) {
        case Output:
            return &tokens.output;
        case Size:
            return &tokens.size;
        case Kind:
            return &tokens.kind;
        case Palette:
            return &tokens.palette;
        case EgaPlt:
            return &tokens.egaPlt;
        case TempRaw:
            return &tokens.tempRaw;
        case SideBySide:
            return &tokens.sideBySide;
        case PaletteOut:
            return &tokens.paletteOut;
        default:
            return nullptr;
    }
}

// One option with its value (if it takes one) into the tokens.
void TakeOption(const host::GivenOption& option, Tokens& tokens) {
    if (option.Id == Aspect) {
        tokens.aspect = true;
    } else if (option.Id == TrueColour) {
        tokens.trueColour = true;
    } else if (ChoosesPicture(option.Id)) {
        // A second picture option is refused even when it is of the same kind as the first.
        if (tokens.chosen) {
            throw UsageProblem{
                "only one picture can be chosen by --raw, --capture, --temp or "
                "--gif; give the others by their names"};
        }
        tokens.chosen = PictureSource{};
        tokens.chosen->kind = PictureKindOf(option.Id);
        tokens.chosen->picture = *option.Value;
    } else {
        std::optional<std::string>& slot = *SlotOf(option.Id, tokens);
        // A once-only option given again is refused, even when the value is the same.
        if (slot) throw UsageProblem{host::GivenTwice(option.Name)};
        slot = *option.Value;
    }
}

// Only these two kinds take a separate palette argument. According to the help text, captures,
// work files and GIFs find their colours themselves.
bool TakesPalette(const PictureSource& picture) {
    return picture.kind == SourceKind::Bld || picture.kind == SourceKind::Raw;
}

// The one picture of a PNG named by -o: the one an option chose, else the first argument told
// by its name; a further argument is its palette file, whatever its name.
PictureSource ChooseOnePicture(Tokens& tokens) {
    const std::vector<std::string>& positional = tokens.positional;
    PictureSource picture;
    std::size_t paletteArguments = 0;
    // With a picture chosen by option, every argument can only be its palette, whatever its name.
    // For example, "--raw MVGASCRN.RAW PAL.PLT" gives one palette argument, and only a raw picture
    // may have it.
    if (tokens.chosen) {
        picture = *tokens.chosen;
        paletteArguments = positional.size();
        if (picture.kind != SourceKind::Raw && !positional.empty()) {
            throw UsageProblem{host::UnexpectedArgument(positional.front())};
        }
    } else {
        if (positional.empty()) throw UsageProblem{"no picture given"};
        // Otherwise the first argument must be recognisable by name, and what follows it is taken
        // as the palette. For example, "PIC.BLD PIC.PLT" gives paletteArguments = 1.
        auto named = SourceFromName(positional.front());
        if (!named) {
            throw UsageProblem{"cannot tell what " + positional.front() +
                               " is; use --raw, --capture, --temp or --gif"};
        }
        picture = *named;
        paletteArguments = positional.size() - 1;
        if (paletteArguments > 0 && !TakesPalette(picture)) {
            throw UsageProblem{host::UnexpectedArgument(positional[1]) +
                               " (only a .BLD or raw picture takes a palette file)"};
        }
    }
    // A second palette argument is refused. The error names the last argument, so "PIC.BLD A B"
    // reports B.
    if (paletteArguments > 1) throw UsageProblem{host::UnexpectedArgument(positional.back())};
    if (paletteArguments == 1) {
        // A positional palette goes into the same slot as --palette, so giving both is refused
        // here instead of one silently winning.
        if (tokens.palette) throw UsageProblem{"the palette is given twice"};
        tokens.palette = positional.back();
    }
    return picture;
}

// The pictures for a folder: the one an option chose first, then each argument told by its
// name; an argument that names no picture is the palette of the .BLD or raw picture before it.
std::vector<PictureSource> ChoosePictures(const Tokens& tokens) {
    std::vector<PictureSource> pictures;
    // Kept in step with `pictures`: entry i records whether picture i already has its palette
    // argument, so each .BLD or raw picture takes at most one.
    std::vector<bool> paletteGiven;
    if (tokens.chosen) {
        pictures.push_back(*tokens.chosen);
        paletteGiven.push_back(false);
    }
    for (const std::string& argument : tokens.positional) {
        if (auto named = SourceFromName(argument)) {
            pictures.push_back(*named);
            paletteGiven.push_back(false);
            continue;
        }
        // An argument that names no picture is accepted only right after a .BLD or raw picture
        // that has no palette yet. For example, in "A.BLD X.PLT Y.PLT", X.PLT becomes A.BLD's
        // palette and Y.PLT is refused. An unnamed argument before any picture is refused too.
        if (pictures.empty() || !TakesPalette(pictures.back()) || paletteGiven.back()) {
            throw UsageProblem{"cannot tell what " + argument +
                               " is; use --raw, --capture, --temp or --gif"};
        }
        pictures.back().palette = argument;
        paletteGiven.back() = true;
    }
    if (pictures.empty()) throw UsageProblem{"no picture given"};
    return pictures;
}

// --size, --kind and --palette, each only where the picture can use it.
void ApplyPictureDetails(const Tokens& tokens, PictureSource& picture) {
    if (tokens.size) {
        // Each detail is refused for the picture kinds that cannot use it, instead of being
        // ignored.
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
    // The capture's name is read only when --kind was not given, so --kind wins over the name.
    if (picture.kind == SourceKind::Capture && !picture.captureKind) {
        picture.captureKind = CaptureKindFromName(picture.picture);
    }
    // After this point every capture picture has a kind.
    if (picture.kind == SourceKind::Capture && !picture.captureKind) {
        throw UsageProblem{"cannot tell the kind of capture " + picture.picture + "; give --kind"};
    }
    if (tokens.palette) {
        if (picture.kind == SourceKind::Temp || picture.kind == SourceKind::Gif) {
            throw UsageProblem{"--palette does not go with work files or a GIF"};
        }
        // This assignment replaces any palette argument that ChoosePictures gave the picture.
        picture.palette = *tokens.palette;
    }
}

// The --side-by-side source, told by its name.
std::optional<PictureSource> ChooseSideBySide(const Tokens& tokens) {
    if (!tokens.sideBySide) return std::nullopt;
    // The source is recognised only by its name. --size, --kind and --palette do not reach it,
    // because ApplyPictureDetails is applied only to request.pictures.
    auto source = SourceFromName(*tokens.sideBySide);
    if (!source) {
        throw UsageProblem{"cannot tell what " + *tokens.sideBySide + " is (--side-by-side)"};
    }
    return source;
}

// EGA.PLT and TEMP.RAW serve whichever of the pictures needs them.
void ShareEgaPltAndTempRaw(const Tokens& tokens, ExportRequest& request) {
    bool egaPltUsed = false;
    bool tempRawUsed = false;
    std::vector<PictureSource*> all;
    // The pictures and the side-by-side source are gathered into one list, so a single --ega-plt
    // or --temp-raw serves every picture that can use it.
    for (PictureSource& picture : request.pictures) all.push_back(&picture);
    if (request.source) all.push_back(&*request.source);
    for (PictureSource* each : all) {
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
    // The option must serve at least one picture, so a misplaced --ega-plt or --temp-raw is
    // reported instead of being silently ignored.
    if (tokens.egaPlt && !egaPltUsed) {
        throw UsageProblem{"--ega-plt only goes with an E or X capture"};
    }
    if (tokens.tempRaw && !tempRawUsed) {
        throw UsageProblem{"--temp-raw only goes with work files"};
    }
}

// The name a picture's PNG takes in a folder.
std::string NameForPng(const PictureSource& picture) {
    // For work files the picture path is a directory, so every such picture is named "TEMP". The
    // other kinds pass on their own path.
    return picture.kind == SourceKind::Temp ? "TEMP" : picture.picture;
}

// Each picture's PNG in the folder, none written twice in one call.
std::vector<std::string> PngsInFolder(const std::string& folder,
                                      const std::vector<PictureSource>& pictures) {
    std::vector<std::string> names;
    for (const PictureSource& picture : pictures) names.push_back(NameForPng(picture));
    std::vector<std::string> outputs;
    // The caller has already made sure `folder` is not empty, so back() is valid. The prefix gets
    // exactly one '/': both "out" and "out/" give "out/pic.png".
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    // formats::PngNamesFor turns the picture names into PNG file names.
    for (const std::string& name : formats::PngNamesFor(names)) {
        // Two pictures that would land on the same path are refused, so neither PNG overwrites the
        // other within one run.
        if (std::find(outputs.begin(), outputs.end(), prefix + name) != outputs.end()) {
            throw UsageProblem{"two pictures would both be written to " + prefix + name};
        }
        outputs.push_back(prefix + name);
    }
    return outputs;
}

// One option that only makes sense for a single picture.
void RefuseWithSeveral(const Tokens& tokens, std::size_t pictures) {
    // With a single picture every option is allowed. --aspect, --rgb, --ega-plt and --temp-raw are
    // allowed with several pictures too, since each picture can take them.
    if (pictures < 2) return;
    const std::pair<const std::optional<std::string>*, const char*> single[] = {
        {&tokens.size, "--size"},
        {&tokens.kind, "--kind"},
        {&tokens.palette, "--palette"},
        {&tokens.sideBySide, "--side-by-side"},
        {&tokens.paletteOut, "--palette-out"}};
    for (const auto& [given, name] : single) {
        if (*given) throw UsageProblem{std::string(name) + " goes with one picture only"};
    }
}

// The PNGs: one named by -o, or one per picture in the folder -o names; none when only the
// palette is asked for.
std::vector<PictureSource> ChooseOutputs(Tokens& tokens, ExportRequest& request) {
    // Without -o the picture is still chosen, so a problem with it is reported first. A command
    // with no -o is then valid only when it writes a palette, and request.outputs stays empty.
    if (!tokens.output) {
        std::vector<PictureSource> pictures{ChooseOnePicture(tokens)};
        if (!tokens.paletteOut) throw UsageProblem{"no output file given (-o FILE.png)"};
        return pictures;
    }
    const std::string& output = *tokens.output;
    // A .png name always means a single picture, however many arguments follow.
    if (formats::IsPngName(output)) {
        std::vector<PictureSource> pictures{ChooseOnePicture(tokens)};
        request.outputs = {output};
        return pictures;
    }
    // Only a .png name or a folder: a slip such as "-o PIC.BLD" must not replace a picture.
    if (output.empty() || !IsDirectory(output)) {
        throw UsageProblem{"the output must be a .png file or an existing folder"};
    }
    std::vector<PictureSource> pictures = ChoosePictures(tokens);
    // The refusal comes only after the pictures are chosen, because only then is their number
    // known.
    RefuseWithSeveral(tokens, pictures.size());
    request.outputs = PngsInFolder(output, pictures);
    return pictures;
}

}  // namespace

ExportCommand ParseExportCommand(const std::vector<std::string>& arguments) {
    ExportCommand command;
    try {
        const host::ReadCommandLine read = host::ReadOptions(arguments, Options());
        // Only the last option is looked at. When it is -h, --help or --version, the rest of the
        // line is not checked at all.
        if (!read.Options.empty() &&
            (read.Options.back().Id == Help || read.Options.back().Id == Version)) {
            command.action = read.Options.back().Id == Help ? ExportCommand::Action::Help
                                                            : ExportCommand::Action::Version;
            return command;
        }
        Tokens tokens;
        tokens.positional = read.Arguments;
        // Options are taken in the order given, so the error for an option given twice names its
        // second use.
        for (const host::GivenOption& option : read.Options) TakeOption(option, tokens);
        ExportRequest& request = command.request;
        // ChooseOutputs also fills request.outputs, in the same order as the pictures it returns.
        request.pictures = ChooseOutputs(tokens, request);
        for (PictureSource& picture : request.pictures) ApplyPictureDetails(tokens, picture);
        request.source = ChooseSideBySide(tokens);
        // This runs after the side-by-side source is set, so the source can take EGA.PLT or
        // TEMP.RAW as well.
        ShareEgaPltAndTempRaw(tokens, request);
        if (tokens.paletteOut) {
            // Side by side, the result is made in true colour and has no single palette, so there
            // is nothing that --palette-out could write.
            if (tokens.sideBySide) {
                throw UsageProblem{
                    "--palette-out takes the palette of one picture, not of "
                    "--side-by-side"};
            }
            // The format is chosen by the extension, so a name with an unknown extension is
            // refused now, before any picture is read.
            if (!PaletteFormatOf(*tokens.paletteOut)) {
                throw UsageProblem{"--palette-out wants a name ending in " +
                                   PaletteExtensionsText()};
            }
            request.paletteOut = *tokens.paletteOut;
        }
        request.aspect = tokens.aspect;
        request.trueColour = tokens.trueColour;
        command.action = ExportCommand::Action::Export;
        return command;
    } catch (const UsageProblem& problem) {
        ExportCommand usage;
        usage.action = ExportCommand::Action::Usage;
        usage.problem = problem.Text;
        return usage;
    }
}

}  // namespace tools
