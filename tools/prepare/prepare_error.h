// The two ways huewarp-prepare fails, told apart by type so that each has its exit status.
#pragma once
#include <stdexcept>
#include <string>

namespace prepare {

enum class Failure {
    Input,   // the picture cannot be read or used
    Output,  // the files cannot be written where they were asked for
};

class PrepareError : public std::runtime_error {
  public:
    PrepareError(Failure failure, const std::string& problem)
        : std::runtime_error(problem), failure_(failure) {}
    Failure Kind() const { return failure_; }

  private:
    Failure failure_;
};

// A picture that cannot be read; the caller names the file.
inline PrepareError InputError(const std::string& problem) {
    return PrepareError(Failure::Input, problem);
}

}  // namespace prepare
