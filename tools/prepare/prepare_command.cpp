/*
 * Turns the argument list into a PrepareCommand. The option table goes to host::ReadOptions, and
 * each option it returns is applied to the request by TakeOption, which refuses repeats and bad
 * values. The one or two positional arguments then become the input and the output. When reading
 * stops at help or version, nothing else is checked. Any CommandLineProblem thrown along the way
 * replaces the whole command with a Usage action carrying the problem's text, so a half-filled
 * request never reaches the caller.
 */
#include "prepare_command.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "export/file_access.h"
#include "host/command_line.h"

namespace prepare {

// The exit statuses listed here are the values of ExitStatus that RunPrepareCommand returns. The
// ranges given for --colours and --dither are the ones ParseColours and ParseDither enforce, so a
// change to one side must be made to the other.
const char* PrepareHelpText() {
    return R"(Usage: huewarp-prepare IN [--as gif|ega|xga|vga] [OPTIONS] [OUT.gif | DIR]

Turns a picture (PNG, JPEG, GIF of either version, BMP or WebP) into a source
HUEWARP reads: a GIF87a of up to 16 colours, or a screen capture with its palette
file. The picture keeps its shape on HUEWARP's 4:3 screen; it is scaled in linear
light, and its colours are chosen and dithered by libimagequant.

What to write (--as):
  gif   a GIF87a (default): OUT.gif, or in DIR the picture's own name with .gif
        (NAME-2.gif, NAME-3.gif, ... when that is taken); main-menu key G
  ega   EGA350SC.nnn and EGAPAL16.nnn, 640x350, of the 64 EGA colours; key E
  xga   XGA480SC.nnn and XGAPAL16.nnn, 640x480, of the 64 EGA colours; key X
  vga   VGA480SC.nnn and VGAPAL16.nnn, 640x480, 16 free colours; key V
  A capture takes the number after the highest its kind uses in DIR (both names
  free), so the program's file picker offers it. Without OUT or DIR the files go
  into the current folder.

Options:
  --size WxH       the GIF's screen, from 1x1 to 2048x32767 (default 640x480);
                   whatever its size, the program shows it on the whole 4:3 screen
  --fit letterbox|crop|stretch
                   letterbox (default): the whole picture, black bars where its
                   shape leaves room; crop: the screen filled, the overhanging
                   sides cut off; stretch: the whole screen, the shape given up
  --colours N      at most N colours, 2 to 16 (default 16; --colors too)
  --dither D       error diffusion from 0 (none) to 1 (full, the default)
  --force          let OUT.gif replace a file of that name (other names are
                   always chosen free)
  -h, --help       this text
  --version        the version

Examples:
  huewarp-prepare holiday.jpg sample/                writes sample/holiday.gif
  huewarp-prepare holiday.jpg --as ega sample/       sample/EGA350SC.nnn + EGAPAL16.nnn
  huewarp-prepare logo.png --size 320x200 --colours 8 logo.gif

What was written goes to standard output in one line; a line on standard error
says what was done to a picture that needed more than scaling (the first frame of an animation,
a turn its camera recorded, transparency laid on black, CMYK inks). A file appears
only when whole (written under a hidden name beside it, then renamed); a capture's
palette file appears before its raster.

Exit status: 0 written; 1 the picture cannot be read (missing, a folder, not a
picture, damaged, truncated, or declaring more than 200 megapixels); 2 the command
line is wrong; 3 nothing was written (the folder is missing or cannot be written,
the disk is full, or OUT.gif exists and --force is not given).
)";
}

namespace {

// These ids go into each OptionRule, come back as GivenOption::Id, and are stored as ints in
// TakeOption's `seen` set.
enum Option { As, Size, FitOption, Colours, Dither, Force, Help, Version };

// Built once, on the first call. --colours and --colors share one id, so giving both is refused as
// giving the option twice. The second field is true exactly for the options TakeOption reads a
// value from.
const std::map<std::string, host::OptionRule>& Options() {
    static const std::map<std::string, host::OptionRule> options{
        {"--as", {As, true}},
        {"--size", {Size, true}},
        {"--fit", {FitOption, true}},
        {"--colours", {Colours, true}},
        {"--colors", {Colours, true}},
        {"--dither", {Dither, true}},
        {"--force", {Force, false}},
        {"-h", {Help, false, true}},
        {"--help", {Help, false, true}},
        {"--version", {Version, false, true}},
    };
    return options;
}

// A spelling accepted on the command line, paired with the enum value it selects, for ChooseNamed.
template <typename Value>
struct Named {
    const char* name;
    Value value;
};

// The order here is the order the names appear in ChooseNamed's error message. The spelling "xga"
// selects ExtendedEga.
constexpr Named<OutputKind> Kinds[] = {{"gif", OutputKind::Gif},
                                       {"ega", OutputKind::Ega},
                                       {"xga", OutputKind::ExtendedEga},
                                       {"vga", OutputKind::Vga}};
constexpr Named<Fit> Fits[] = {
    {"letterbox", Fit::Letterbox}, {"crop", Fit::Crop}, {"stretch", Fit::Stretch}};

// Matches case-insensitively through tools::ToUpper, so "GIF" selects OutputKind::Gif. On a miss
// the loop has collected every name, giving e.g. "--fit wants one of letterbox, crop, stretch, not
// 'fill'".
template <typename Value, std::size_t Count>
Value ChooseNamed(const Named<Value> (&table)[Count], const std::string& option,
                  const std::string& value) {
    std::string names;
    for (const Named<Value>& each : table) {
        if (tools::ToUpper(value) == tools::ToUpper(each.name)) return each.value;
        names += names.empty() ? each.name : std::string(", ") + each.name;
    }
    throw host::CommandLineProblem{option + " wants one of " + names + ", not '" + value + "'"};
}

// A whole number from first to last, all of `text`.
std::optional<long> WholeNumber(const std::string& text, long first, long last) {
    // Digits only, so signs, spaces and trailing text are refused. Leading zeros pass: "007" is 7.
    // At most 9 digits keeps the value below one billion, which fits a long of any width, so
    // strtol cannot overflow.
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value < first || value > last) return std::nullopt;
    return value;
}

PixelSize ParseGifSize(const std::string& text) {
    // Built before any check, so every refusal below throws the same message naming the whole
    // text.
    const host::CommandLineProblem problem{"--size wants WIDTHxHEIGHT from 1x1 to " +
                                           std::to_string(MaxGifWidth) + "x" +
                                           std::to_string(MaxGifHeight) + ", not '" + text + "'"};
    // The first x or X splits the text: "640x480" becomes "640" and "480". "x480" fails on its
    // empty width, and "640x480x2" fails because "480x2" is not all digits.
    const auto x = text.find_first_of("xX");
    if (x == std::string::npos) throw problem;
    const auto width = WholeNumber(text.substr(0, x), 1, MaxGifWidth);
    const auto height = WholeNumber(text.substr(x + 1), 1, MaxGifHeight);
    if (!width || !height) throw problem;
    return {static_cast<int>(*width), static_cast<int>(*height)};
}

int ParseColours(const std::string& text) {
    // "1" and "17" are both refused with the same message.
    const auto colours = WholeNumber(text, 2, 16);
    if (!colours) {
        throw host::CommandLineProblem{"--colours wants a number from 2 to 16, not '" + text + "'"};
    }
    return static_cast<int>(*colours);
}

float ParseDither(const std::string& text) {
    char* end = nullptr;
    // strtod leaves `end` at the first character it did not use.
    const double value = std::strtod(text.c_str(), &end);
    // The empty check is needed because strtod on "" returns 0 with `end` already at the
    // terminator. `*end` refuses trailing text such as "0.5x". isfinite refuses "inf" and "nan",
    // which strtod accepts.
    if (text.empty() || *end != '\0' || !std::isfinite(value) || value < 0 || value > 1) {
        throw host::CommandLineProblem{"--dither wants a number from 0 to 1, not '" + text + "'"};
    }
    return static_cast<float>(value);
}

// One option into the request; `seen` catches an option given twice.
void TakeOption(const host::GivenOption& option, std::set<int>& seen, PrepareRequest& request) {
    // --force is exempt, so "--force --force" is accepted. insert reports false when the id was
    // already present, which means the option was given twice.
    if (option.Id != Force && !seen.insert(option.Id).second) {
        throw host::CommandLineProblem{host::GivenTwice(option.Name)};
    }
    PrepareSettings& settings = request.settings;
    // Only options that take a value read `value` below; for --force the empty default goes
    // unused.
    const std::string& value = option.Value.value_or("");
    switch (option.Id) {
        case As:
            settings.kind = ChooseNamed(Kinds, "--as", value);
            break;
        case Size:
            settings.gifSize = ParseGifSize(value);
            break;
        case FitOption:
            settings.fit = ChooseNamed(Fits, "--fit", value);
            break;
        case Colours:
            settings.colours = ParseColours(value);
            break;
        case Dither:
            settings.dither = ParseDither(value);
            break;
        case Force:
            request.force = true;
            break;
        // Help and Version put nothing into the request.
        default:
            break;
    }
}

}  // namespace

PrepareCommand ParsePrepareCommand(const std::vector<std::string>& arguments) {
    PrepareCommand command;
    try {
        const host::ReadCommandLine read = host::ReadOptions(arguments, Options());
        // Reading stopped at -h or --version, if given: nothing else matters then.
        if (!read.Options.empty() &&
            (read.Options.back().Id == Help || read.Options.back().Id == Version)) {
            command.action = read.Options.back().Id == Help ? PrepareCommand::Action::Help
                                                            : PrepareCommand::Action::Version;
            return command;
        }
        // One set for the whole line, so a repeat is caught however far apart the two copies are.
        std::set<int> seen;
        for (const host::GivenOption& option : read.Options) {
            TakeOption(option, seen, command.request);
        }
        const auto& positional = read.Arguments;
        if (positional.empty()) throw host::CommandLineProblem{"no picture given"};
        if (positional.size() > 2) {
            throw host::CommandLineProblem{host::UnexpectedArgument(positional[2])};
        }
        command.request.input = positional[0];
        if (positional.size() == 2) command.request.output = positional[1];
        // This check runs after every option is taken, so it does not depend on order. It tests
        // whether --size was given, not whether the size differs from the default, so "--as ega
        // --size 640x480" is refused too.
        if (command.request.settings.kind != OutputKind::Gif && seen.count(Size)) {
            throw host::CommandLineProblem{
                "--size only goes with --as gif (a capture's size is fixed)"};
        }
        command.action = PrepareCommand::Action::Prepare;
    } catch (const host::CommandLineProblem& problem) {
        // Resets the command, so options taken before the throw do not survive into the Usage
        // result.
        command = PrepareCommand{};
        command.action = PrepareCommand::Action::Usage;
        command.problem = problem.Text;
    }
    return command;
}

}  // namespace prepare
