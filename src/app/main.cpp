// HUEWARP entry point: host options, the backend, the program, the exit status.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

#include "app/backend_select.h"
#include "app/dumps.h"
#include "app/options.h"
#include "app/run.h"
#include "app/summary.h"
#include "app/tool_commands.h"
#include "host/key_script.h"
#include "host/prefault.h"
#include "huewarp_version.h"
#include "ui/exit_status.h"
#include "ui/session.h"

namespace {

// The program from its command line to its exit status.
int Run(int argc, char** argv) {
    host::KeepFreedPages();
    std::string error;
    auto options = app::ParseOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "huewarp: %s\n", error.c_str());
        return ui::StatusCode(ui::ExitStatus::BadHostOption);
    }
    if (options->Help) {
        std::fputs(app::UsageText(), stdout);
        return ui::StatusCode(ui::ExitStatus::Quit);
    }
    if (options->Version) {
        std::puts("HUEWARP v" HUEWARP_VERSION);
        return ui::StatusCode(ui::ExitStatus::Quit);
    }
    host::KeyScript script;
    try {
        script = host::KeyScript::Parse(options->Keys);
    } catch (const host::KeyScriptError& e) {
        std::fprintf(stderr, "huewarp: %s\n", e.what());
        return ui::StatusCode(ui::ExitStatus::BadHostOption);
    }
    std::string().swap(options->Keys);  // the parsed script holds the keys now

    std::string note;
    std::unique_ptr<host::Backend> backend = app::MakeBackend(*options, error, note);
    if (!backend) {
        std::fprintf(stderr, "huewarp: %s\n", error.c_str());
        return ui::StatusCode(ui::ExitStatus::BadHostOption);
    }
    // Before the terminal takes the screen: its own screen is left on exit, so this stays.
    if (!note.empty()) std::fprintf(stderr, "huewarp: %s\n", note.c_str());

    host::Machine machine(*backend);
    // Headless runs are never paced: nobody watches them.
    machine.SetPacing(!options->NoDelay && options->Display != app::Display::Headless);
    machine.TypeAhead(std::move(script));
    host::DosFiles files;
    auto session = std::make_unique<ui::Session>(machine, files);
    // Default-initialised, not value-initialised: the engine's region lists are written before
    // they are read, so their 256 KiB stay untouched (and out of memory) until a run uses them.
    std::unique_ptr<steps::ColourRun> colour(new steps::ColourRun);
    const ui::ExitStatus status = app::RunToExit(*session, *colour);
    const ui::ExitStatus exitStatus = app::WriteDumps(machine, *options, status);
    // The terminal is given back (or the window closed) before anything is said there.
    backend.reset();
    if (!options->Quiet) {
        const app::SummaryTools tools{app::ToolCommandHere("huewarp-export"),
                                      app::ToolCommandHere("huewarp-samples"),
                                      app::ToolCommandHere("huewarp-prepare")};
        for (const std::string& line : app::SummaryLines(session->Report, status, machine, tools))
            std::fprintf(stderr, "huewarp: %s\n", line.c_str());
    }
    return ui::StatusCode(exitStatus);
}

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    try {
        status = Run(argc, argv);
    } catch (const std::bad_alloc&) {
        // Everything Run held is released by now: the terminal is given back, the files closed
        // and what was not whole removed.
        std::fputs("huewarp: out of memory\n", stderr);
        status = ui::StatusCode(ui::ExitStatus::OutOfMemory);
    }
#ifdef __EMSCRIPTEN__
    // web page: the page's waits unwound main on the way (Asyncify), which drops the value it
    // returns; exit() hands the status to the page.
    std::exit(status);
#endif
    return status;
}
