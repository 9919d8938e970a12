// Where huewarp-prepare's files go: the folder or GIF name asked for, the names chosen in a
// folder (a free one, never one that is taken), and writing them so that a name only ever
// holds a whole file.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "prepared_source.h"

namespace prepare {

struct Destination {
    std::string folder;                  // "" (the current folder) or ending with '/'
    std::optional<std::string> gifPath;  // a GIF named on the command line
};

// The folder or GIF name of the command line (none: the current folder), checked against the
// disk: a missing folder, or a name that is no folder for a capture, is a Failure::Output.
Destination ResolveDestination(const std::optional<std::string>& output, OutputKind kind);

// The paths of the prepared files, in their order: a named GIF as named (refused when it
// exists, unless `replace`); in a folder, the picture's own name with .gif (then NAME-2.gif,
// ...) or a capture's next free number. Names are compared without regard to case, as the
// program finds them.
std::vector<std::string> ChooseNames(const Destination& destination, const std::string& input,
                                     const PreparedSource& prepared, OutputKind kind, bool replace);

// The capture number after the highest that either name of the pair uses in `folder`
// (001 when there is none); past 999 the lowest free one.
int NextCaptureNumber(const std::string& folder, tools::CaptureKind kind);

// Writes each file under a hidden temporary name beside it, flushed to the disk, then gives
// them their names in order; an existing name is refused unless `replace`. On any failure
// nothing is left: no temporary file, and none of the names already given.
void PlaceFiles(const std::vector<std::string>& paths, const PreparedSource& prepared,
                bool replace);

}  // namespace prepare
