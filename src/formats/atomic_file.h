// A file that appears under its name only when it is whole: written under a private hidden
// name beside it (".NAME.XXXXXX", created exclusively, so no file or link of the user's is
// followed or truncated), flushed to the disk, then renamed over the name: the host's staged
// files (host/staged_file.h) with a stdio stream to write through.
#pragma once
#include <cstdio>
#include <functional>
#include <string>

namespace formats {

// What writes the content: true when all of it was written; otherwise `problem` says why (the
// system's reason where there is one).
using ContentWriter = std::function<bool(std::FILE* file, std::string& problem)>;

// On failure nothing is left behind, an earlier file of that name stays as it was, and `error`
// says why ("PATH: cannot write: REASON").
bool WriteFileWhole(const std::string& path, const ContentWriter& write, std::string& error);

}  // namespace formats
