/*
 * ParseOptions fills HostOptions from the command line. host::ReadOptions splits the arguments by
 * the Options() table, any argument that is not an option is refused, and TakeOption then applies
 * each option in the order given. Failures travel as exceptions up to ParseOptions: a
 * CommandLineProblem goes through host::SeeHelp, while a KeyFileProblem is passed on unchanged.
 * --keys and --keys-file both append to one Keys string, so keys are typed in command-line order,
 * while a repeated --display, --adapter or dump option leaves the last value.
 */
#include "app/options.h"

#include <sys/stat.h>

#include <cstddef>
#include <fstream>
#include <map>
#include <string_view>
#include <vector>

#include "formats/png_names.h"
#include "host/command_line.h"

namespace app {

namespace {

// 16 << 20 is 16,777,216 bytes, the 16 MiB named in the error below.
constexpr std::size_t MaxKeyFileBytes = std::size_t{16} << 20;

// A key file is text typed by hand: a folder or an endless device is refused, not read.
bool ReadKeyFile(const std::string& path, std::string& keys, std::string& error) {
    struct stat st {};
    std::ifstream in;
    // A path stat cannot see and a directory both leave the stream closed, so both get the same
    // "cannot read" error.
    if (::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) in.open(path, std::ios::binary);
    if (!in.is_open()) {
        error = "cannot read the key file '" + path + "'";
        return false;
    }
    // Reading one byte past the limit separates a file of exactly 16 MiB (gcount equals the limit,
    // accepted) from a larger one or an endless device (gcount is limit plus one, refused),
    // without reading further.
    std::string text(MaxKeyFileBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer sets eof and fail but not bad, so only a real read error
    // stops here.
    if (in.bad()) {
        error = "cannot read the key file '" + path + "'";
        return false;
    }
    // Cuts the buffer to what was read: a 10-byte file leaves 10 characters.
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > MaxKeyFileBytes) {
        error = "the key file '" + path + "' is larger than 16 MiB";
        return false;
    }
    // Appended, not assigned, so it follows any keys given before it.
    keys += text;
    return true;
}

}  // namespace

const char* UsageText() {
    return "usage: huewarp [options]\n"
           "Turns 16-colour EGA/VGA captures and GIF87a files into 320x200 pictures of up to 256\n"
           "colours. Run it in the directory holding EGA.PLT; every choice is made at its "
           "prompts.\n"
           "An option's value follows its '=' or comes as the next argument (--display headless).\n"
           "\n"
           "  --display=auto|window|terminal|headless  how to show the program (default auto:\n"
           "                                a window when a display opens, else the terminal)\n"
           "  --adapter=vga|colour|mono     adapter of the headless display (default vga)\n"
           "  --keys=SCRIPT                 keys to press, e.g. \" Q{Enter}\"; {Enter} {Esc} "
           "{Tab}\n"
           "                                {Backspace} {Up} {Down} {Left} {Right} {Home} {End}\n"
           "                                {PgUp} {PgDn} {F1}..{F10}, {{ for '{', {idle N}\n"
           "                                (N polls find no key), {await} (the next key waits\n"
           "                                for a prompt: a rendering's polls never take it)\n"
           "  --keys-file=FILE              the same, read from a file (line ends ignored)\n"
           "  --dump-screen=FILE            at the end, write the screen as UTF-8 text\n"
           "  --dump-image=FILE.png         at the end, write what the screen shows as a PNG\n"
           "  --no-delay                    do not pace the zoom of framed messages and the\n"
           "                                renderings (headless runs are never paced)\n"
           "  --quiet                       at the end, do not list the pictures written (or\n"
           "                                the fatal message) on standard error\n"
           "  --help, --version\n"
           "\n"
           "Exit status: 0 quit, 1 fatal message, 2 GIF work file not created, 3 key script used\n"
           "up while waiting for a key, 4 window closed or interrupted, 64 bad option or key "
           "file,\n"
           "71 out of memory, 74 a dump could not be written, 75 another HUEWARP is working with\n"
           "the files (nothing changed).\n";
}

namespace {

enum Option {
    DisplayOption,
    AdapterOption,
    Keys,
    KeysFile,
    DumpScreen,
    DumpImage,
    NoDelay,
    Quiet,
    Help,
    Version
};

const std::map<std::string, host::OptionRule>& Options() {
    // Options marked true take a value, which TakeOption reads from option.Value.
    static const std::map<std::string, host::OptionRule> options{
        {"--display", {DisplayOption, true}},
        {"--adapter", {AdapterOption, true}},
        {"--keys", {Keys, true}},
        {"--keys-file", {KeysFile, true}},
        {"--dump-screen", {DumpScreen, true}},
        {"--dump-image", {DumpImage, true}},
        {"--no-delay", {NoDelay, false}},
        {"--quiet", {Quiet, false}},
        {"-h", {Help, false, true}},
        {"--help", {Help, false, true}},
        {"--version", {Version, false, true}},
    };
    return options;
}

// A key file that cannot be read: no mistake of the command line's, so no "(see --help)".
struct KeyFileProblem {
    // Thrown from TakeOption and caught apart in ParseOptions, so its text is not passed through
    // SeeHelp.
    std::string Text;
};

// One option into the options; a value refused is a CommandLineProblem.
void TakeOption(const host::GivenOption& option, HostOptions& o) {
    // Flags carry no value; they get the empty string and never read it.
    const std::string value = option.Value.value_or("");
    switch (option.Id) {
        case Help:
            o.Help = true;
            break;
        case Version:
            o.Version = true;
            break;
        case NoDelay:
            o.NoDelay = true;
            break;
        case Quiet:
            o.Quiet = true;
            break;
        case DisplayOption:
            if (value == "auto")
                o.Display = Display::Auto;
            else if (value == "window")
                o.Display = Display::Window;
            else if (value == "terminal")
                o.Display = Display::Terminal;
            else if (value == "headless")
                o.Display = Display::Headless;
            else
                throw host::CommandLineProblem{"unknown display '" + value +
                                               "' (auto, window, terminal or headless)"};
            break;
        case AdapterOption:
            if (value == "vga")
                o.Adapter = host::Adapter::Vga;
            else if (value == "colour" || value == "color")
                o.Adapter = host::Adapter::Colour;
            else if (value == "mono")
                o.Adapter = host::Adapter::Mono;
            else
                throw host::CommandLineProblem{"unknown adapter '" + value +
                                               "' (vga, colour or mono)"};
            // Set only once the value is accepted; an unknown adapter throws before this.
            o.AdapterGiven = true;
            break;
        case Keys:
            // --keys=" Q" followed by --keys="{Enter}" gives " Q{Enter}".
            o.Keys += value;
            o.KeysGiven = true;
            break;
        case KeysFile: {
            std::string error;
            // The file is read at the moment its option is met, so its keys land between those of
            // the --keys options around it.
            if (!ReadKeyFile(value, o.Keys, error)) throw KeyFileProblem{error};
            o.KeysGiven = true;
            break;
        }
        case DumpScreen:
            o.DumpScreen = value;
            break;
        case DumpImage:
            // Only a .png name: a slip such as "--dump-image=PIC.BLD" must not replace a picture.
            if (!formats::IsPngName(value)) {
                throw host::CommandLineProblem{
                    "the screen picture must be a .png file (--dump-image=FILE.png)"};
            }
            o.DumpImage = value;
            break;
        default:
            break;
    }
}

}  // namespace

std::optional<HostOptions> ParseOptions(int argc, const char* const* argv, std::string& error) {
    HostOptions o;
    try {
        const host::ReadCommandLine read =
            host::ReadOptions(std::vector<std::string>(argv + 1, argv + argc), Options());
        // Only the first stray argument is named in the error.
        if (!read.Arguments.empty()) {
            throw host::CommandLineProblem{host::UnexpectedArgument(read.Arguments.front())};
        }
        // An option that throws stops the loop; the half-filled o is dropped, since the catch
        // returns nullopt.
        for (const host::GivenOption& option : read.Options) TakeOption(option, o);
    } catch (const host::CommandLineProblem& problem) {
        error = host::SeeHelp(problem.Text);
        return std::nullopt;
    } catch (const KeyFileProblem& problem) {
        error = problem.Text;
        return std::nullopt;
    }
    return o;
}

}  // namespace app
