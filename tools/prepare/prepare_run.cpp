/*
 * Carries out a parsed command line. Help and version print their text and return 0, and a wrong
 * line prints a usage line and returns 2. Otherwise the caller's `prepare` runs, and its
 * exceptions are turned into a message on standard error and an exit status. PrepareAndPlace is
 * the part both callers share: it places and prepares the decoded picture, chooses names, writes
 * the files, then reports the notes and the result.
 */
#include "prepare_run.h"

#include <cstdio>
#include <new>
#include <stdexcept>

#include "export/capture_files.h"
#include "host/command_line.h"
#include "huewarp_version.h"
#include "prepare_error.h"
#include "prepared_source.h"

namespace prepare {

namespace {

// The program's main-menu key for the source: a capture's from the table of captures.
char KeyOf(OutputKind kind) {
    // A capture takes its key from the format table; a GIF always uses 'G', the key the help text
    // names.
    if (const auto capture = CaptureKindOf(kind)) return tools::FormatOf(*capture).Key;
    return 'G';
}

// "A", "A and B".
std::string Listed(const std::vector<std::string>& names) {
    // Builds the list with "and" before the last name: {"A", "B", "C"} gives "A, B and C", one
    // name stands alone, and no names give "".
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return text;
}

}  // namespace

std::vector<std::string> PrepareAndPlace(const PrepareRequest& request,
                                         const Destination& destination,
                                         const DecodedPicture& decoded) {
    const PrepareSettings& settings = request.settings;
    // The placement comes from the upright `seen` size, not the decoded size. The two differ when
    // the decoder decoded smaller, and the placement's fractions still apply.
    const PreparedSource prepared =
        PrepareSource(decoded.picture, PlacementFor(decoded.seen, settings), settings);
    const std::vector<std::string> paths =
        ChooseNames(destination, request.input, prepared, settings.kind, request.force);
    // Names are chosen before anything is written, and `force` goes to both steps. If either
    // throws, no notes or summary are printed.
    PlaceFiles(paths, prepared, request.force);

    for (const std::string& note : decoded.notes) {
        std::fprintf(stderr, "huewarp-prepare: %s: %s\n", request.input.c_str(), note.c_str());
    }
    // Said raster first, as the program's picker lists it.
    const std::vector<std::string> shown(paths.rbegin(), paths.rend());
    // The singular "colour" appears only when exactly one colour was used.
    std::printf("huewarp-prepare: wrote %s (%dx%d, %d colour%s; key %c in huewarp)\n",
                Listed(shown).c_str(), prepared.size.width, prepared.size.height,
                prepared.coloursUsed, prepared.coloursUsed == 1 ? "" : "s", KeyOf(settings.kind));
    return paths;
}

int RunPrepareCommand(const std::vector<std::string>& arguments,
                      const std::function<void(const PrepareRequest&)>& prepare) {
    const PrepareCommand command = ParsePrepareCommand(arguments);
    switch (command.action) {
        case PrepareCommand::Action::Help:
            std::fputs(PrepareHelpText(), stdout);
            return Written;
        case PrepareCommand::Action::Version:
            std::puts("huewarp-prepare " HUEWARP_VERSION);
            return Written;
        case PrepareCommand::Action::Usage:
            std::fprintf(stderr, "%s\n",
                         host::UsageLine("huewarp-prepare", command.problem).c_str());
            return UsageWrong;
        case PrepareCommand::Action::Prepare:
            break;
    }
    // PrepareError and bad_alloc are both std::exceptions. They are caught before the general
    // clause so a PrepareError keeps its own status and bad_alloc gets its own message.
    try {
        prepare(command.request);
        return Written;
    } catch (const PrepareError& error) {
        std::fprintf(stderr, "huewarp-prepare: %s\n", error.what());
        return error.Kind() == Failure::Output ? OutputFailed : InputFailed;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "huewarp-prepare: %s: out of memory\n", command.request.input.c_str());
        // Running out of memory is reported as status 1, the same as a picture that cannot be
        // read.
        return InputFailed;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "huewarp-prepare: %s: %s\n", command.request.input.c_str(),
                     error.what());
        return InputFailed;
    }
}

}  // namespace prepare
