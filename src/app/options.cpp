#include "app/options.h"

#include <fstream>
#include <sstream>
#include <string_view>

#include "host/command_line.h"

namespace app {

namespace {
bool TakeValue(std::string_view arg, std::string_view name, std::string& value) {
    if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
        value = std::string(arg.substr(name.size() + 1));
        return true;
    }
    return false;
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
           "up while waiting for a key, 4 window closed or interrupted, 64 bad option.\n";
}

std::optional<HostOptions> ParseOptions(int argc, const char* const* argv, std::string& error) {
    HostOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::string value;
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--no-delay") {
            o.noDelay = true;
        } else if (arg == "--quiet") {
            o.quiet = true;
        } else if (TakeValue(arg, "--display", value)) {
            if (value == "auto")
                o.display = Display::Auto;
            else if (value == "window")
                o.display = Display::Window;
            else if (value == "terminal")
                o.display = Display::Terminal;
            else if (value == "headless")
                o.display = Display::Headless;
            else {
                error = "unknown display '" + value + "' (auto, window, terminal or headless)";
                return std::nullopt;
            }
        } else if (TakeValue(arg, "--adapter", value)) {
            if (value == "vga")
                o.adapter = host::Adapter::Vga;
            else if (value == "colour" || value == "color")
                o.adapter = host::Adapter::Colour;
            else if (value == "mono")
                o.adapter = host::Adapter::Mono;
            else {
                error = "unknown adapter '" + value + "' (vga, colour or mono)";
                return std::nullopt;
            }
            o.adapterGiven = true;
        } else if (TakeValue(arg, "--keys", value)) {
            o.keys += value;
            o.keysGiven = true;
        } else if (TakeValue(arg, "--keys-file", value)) {
            std::ifstream in(value, std::ios::binary);
            if (!in) {
                error = "cannot read the key file '" + value + "'";
                return std::nullopt;
            }
            std::ostringstream text;
            text << in.rdbuf();
            o.keys += text.str();
            o.keysGiven = true;
        } else if (TakeValue(arg, "--dump-screen", value)) {
            o.dumpScreen = value;
        } else if (TakeValue(arg, "--dump-image", value)) {
            o.dumpImage = value;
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
