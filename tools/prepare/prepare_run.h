// What huewarp-prepare does once it has a command line, shared by the command (which decodes
// its picture file) and the web page (whose browser has decoded the picture): the answers to
// --help, --version and a wrong line; the picture prepared and placed under the names the
// command chooses; what was written said on standard output, and a failure on standard error
// with the exit status of its kind.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "output_files.h"
#include "picture_decoding.h"
#include "prepare_command.h"

namespace prepare {

enum ExitStatus {
    Written = 0,
    InputFailed = 1,  // the picture cannot be read
    UsageWrong = 2,
    OutputFailed = 3,  // nothing was written where asked
};

// Reads the command line and, for a picture to prepare, calls `prepare` with the request;
// whatever it throws (PrepareError, bad_alloc, any std::exception) is said and becomes the
// exit status. Returns the exit status.
int RunPrepareCommand(const std::vector<std::string>& arguments,
                      const std::function<void(const PrepareRequest&)>& prepare);

// The decoded picture prepared as the request asks, its files placed in `destination` under
// the names chosen there, and one line on standard output saying what was written (with the
// decoding's notes on standard error). Returns the paths written.
std::vector<std::string> PrepareAndPlace(const PrepareRequest& request,
                                         const Destination& destination,
                                         const DecodedPicture& decoded);

}  // namespace prepare
