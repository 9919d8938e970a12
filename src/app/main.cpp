// HUEWARP entry point: host options, the backend, the program, the exit status.
#include <cstdio>
#include <fstream>
#include <memory>

#include "app/backend_select.h"
#include "app/options.h"
#include "app/run.h"
#include "formats/png_writer.h"
#include "host/key_script.h"
#include "ui/session.h"

int main(int argc, char** argv) {
    std::string error;
    auto options = app::ParseOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "huewarp: %s\n", error.c_str());
        return 64;
    }
    if (options->help) {
        std::fputs(app::UsageText(), stdout);
        return 0;
    }
    if (options->version) {
        std::puts("HUEWARP v4.0");
        return 0;
    }
    host::KeyScript script;
    try {
        script = host::KeyScript::Parse(options->keys);
    } catch (const host::KeyScriptError& e) {
        std::fprintf(stderr, "huewarp: %s\n", e.what());
        return 64;
    }

    std::string note;
    std::unique_ptr<host::Backend> backend = app::MakeBackend(*options, error, note);
    if (!backend) {
        std::fprintf(stderr, "huewarp: %s\n", error.c_str());
        return 64;
    }
    // Before the terminal takes the screen: its own screen is left on exit, so this stays.
    if (!note.empty()) std::fprintf(stderr, "huewarp: %s\n", note.c_str());

    host::Machine machine(*backend);
    machine.SetPacing(!options->noDelay);
    machine.TypeAhead(script);
    host::DosFiles files;
    auto session = std::make_unique<ui::Session>(machine, files);
    const int status = app::RunToExit(*session);

    if (!options->dumpScreen.empty()) {
        std::ofstream out(options->dumpScreen, std::ios::binary);
        out << machine.DumpText();
        if (!out) std::fprintf(stderr, "huewarp: cannot write %s\n", options->dumpScreen.c_str());
    }
    if (!options->dumpImage.empty() &&
        !formats::WriteScreenPng(machine, options->dumpImage, error)) {
        std::fprintf(stderr, "huewarp: cannot write %s\n", error.c_str());
    }
    return status;
}
