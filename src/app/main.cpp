// HUEWARP entry point: host options, the backend, the program, the exit status.
#include <cstdio>
#include <memory>

#include "app/backend_select.h"
#include "app/dumps.h"
#include "app/options.h"
#include "app/run.h"
#include "host/key_script.h"
#include "huewarp_version.h"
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
        std::puts("HUEWARP v" HUEWARP_VERSION);
        return 0;
    }
    host::KeyScript script;
    try {
        script = host::KeyScript::Parse(options->keys);
    } catch (const host::KeyScriptError& e) {
        std::fprintf(stderr, "huewarp: %s\n", e.what());
        return 64;
    }

    std::unique_ptr<host::Backend> backend = app::MakeBackend(*options, error);
    if (!backend) {
        std::fprintf(stderr, "huewarp: %s\n", error.c_str());
        return 64;
    }

    host::Machine machine(*backend);
    machine.SetPacing(!options->noDelay);
    machine.TypeAhead(script);
    host::DosFiles files;
    auto session = std::make_unique<ui::Session>(machine, files);
    const int status = app::RunToExit(*session);
    return app::WriteDumps(machine, *options, status);
}
