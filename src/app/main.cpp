// HUEWARP entry point: host options, the backend, the program, the exit status.
#include <cstdio>
#include <fstream>
#include <memory>

#include "app/backend_select.h"
#include "app/options.h"
#include "app/run.h"
#include "formats/png_writer.h"
#include "host/key_script.h"
#include "huewarp_version.h"
#include "ui/exit_status.h"
#include "ui/session.h"

int main(int argc, char** argv) {
    std::string error;
    auto options = app::ParseOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "huewarp: %s\n", error.c_str());
        return ui::StatusCode(ui::ExitStatus::BadHostOption);
    }
    if (options->help) {
        std::fputs(app::UsageText(), stdout);
        return ui::StatusCode(ui::ExitStatus::Quit);
    }
    if (options->version) {
        std::puts("HUEWARP v" HUEWARP_VERSION);
        return ui::StatusCode(ui::ExitStatus::Quit);
    }
    host::KeyScript script;
    try {
        script = host::KeyScript::Parse(options->keys);
    } catch (const host::KeyScriptError& e) {
        std::fprintf(stderr, "huewarp: %s\n", e.what());
        return ui::StatusCode(ui::ExitStatus::BadHostOption);
    }

    std::unique_ptr<host::Backend> backend = app::MakeBackend(*options, error);
    if (!backend) {
        std::fprintf(stderr, "huewarp: %s\n", error.c_str());
        return ui::StatusCode(ui::ExitStatus::BadHostOption);
    }

    host::Machine machine(*backend);
    machine.SetPacing(!options->noDelay);
    machine.TypeAhead(script);
    host::DosFiles files;
    auto session = std::make_unique<ui::Session>(machine, files);
    const ui::ExitStatus status = app::RunToExit(*session);

    if (!options->dumpScreen.empty()) {
        std::ofstream out(options->dumpScreen, std::ios::binary);
        out << machine.DumpText();
        if (!out) std::fprintf(stderr, "huewarp: cannot write %s\n", options->dumpScreen.c_str());
    }
    if (!options->dumpImage.empty() &&
        !formats::WriteScreenPng(machine, options->dumpImage, error)) {
        std::fprintf(stderr, "huewarp: %s\n", error.c_str());
    }
    return ui::StatusCode(status);
}
