// The one kind of failure the companion tools report: a file and what is wrong with it.
#pragma once
#include <stdexcept>
#include <string>

namespace tools {

class ToolError : public std::runtime_error {
  public:
    ToolError(const std::string& file, const std::string& problem)
        : std::runtime_error(file.empty() ? problem : file + ": " + problem) {}
};

}  // namespace tools
