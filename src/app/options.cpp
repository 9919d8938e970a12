#include "app/options.h"

#include <sys/stat.h>

#include <cctype>
#include <cstddef>
#include <fstream>
#include <string_view>

#include "host/command_line.h"

namespace app {

namespace {

constexpr std::size_t MaxKeyFileBytes = std::size_t{16} << 20;

bool TakeValue(std::string_view arg, std::string_view name, std::string& value) {
    if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
        value = std::string(arg.substr(name.size() + 1));
        return true;
    }
    return false;
}
bool EndsWithPng(std::string_view name) {
    if (name.size() < 5) return false;  // ".png" alone names no file
    std::string ext(name.substr(name.size() - 4));
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".png";
}

// A key file is text typed by hand: a folder or an endless device is refused, not read.
bool ReadKeyFile(const std::string& path, std::string& keys, std::string& error) {
    struct stat st {};
    std::ifstream in;
    if (::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) in.open(path, std::ios::binary);
    if (!in.is_open()) {
        error = "cannot read the key file '" + path + "'";
        return false;
    }
    std::string text(MaxKeyFileBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) {
        error = "cannot read the key file '" + path + "'";
        return false;
    }
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > MaxKeyFileBytes) {
        error = "the key file '" + path + "' is larger than 16 MiB";
        return false;
    }
    keys += text;
    return true;
}

}  // namespace

const char* UsageText() {
    return "usage: huewarp [options]\n"
           "Turns 16-colour EGA/VGA captures and GIF87a files into 320x200 pictures of up to 256\n"
           "colours. Run it in the directory holding EGA.PLT; every choice is made at its "
           "prompts.\n"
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

std::optional<HostOptions> ParseOptions(int argc, const char* const* argv, std::string& error) {
    HostOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::string value;
        if (arg == "--help" || arg == "-h") {
            o.Help = true;
        } else if (arg == "--version") {
            o.Version = true;
        } else if (arg == "--no-delay") {
            o.NoDelay = true;
        } else if (arg == "--quiet") {
            o.Quiet = true;
        } else if (TakeValue(arg, "--display", value)) {
            if (value == "auto")
                o.Display = Display::Auto;
            else if (value == "window")
                o.Display = Display::Window;
            else if (value == "terminal")
                o.Display = Display::Terminal;
            else if (value == "headless")
                o.Display = Display::Headless;
            else {
                error = "unknown display '" + value + "' (auto, window, terminal or headless)";
                return std::nullopt;
            }
        } else if (TakeValue(arg, "--adapter", value)) {
            if (value == "vga")
                o.Adapter = host::Adapter::Vga;
            else if (value == "colour" || value == "color")
                o.Adapter = host::Adapter::Colour;
            else if (value == "mono")
                o.Adapter = host::Adapter::Mono;
            else {
                error = "unknown adapter '" + value + "' (vga, colour or mono)";
                return std::nullopt;
            }
            o.AdapterGiven = true;
        } else if (TakeValue(arg, "--keys", value)) {
            o.Keys += value;
            o.KeysGiven = true;
        } else if (TakeValue(arg, "--keys-file", value)) {
            if (!ReadKeyFile(value, o.Keys, error)) return std::nullopt;
            o.KeysGiven = true;
        } else if (TakeValue(arg, "--dump-screen", value)) {
            o.DumpScreen = value;
        } else if (TakeValue(arg, "--dump-image", value)) {
            // Only a .png name: a slip such as "--dump-image=PIC.BLD" must not replace a picture.
            if (!EndsWithPng(value)) {
                error = "the screen picture must be a .png file (--dump-image=FILE.png)";
                return std::nullopt;
            }
            o.DumpImage = value;
        } else {
            error =
                (arg.starts_with('-') ? host::UnknownOption(arg) : host::UnexpectedArgument(arg)) +
                std::string(host::SeeHelp);
            return std::nullopt;
        }
    }
    return o;
}

}  // namespace app
