// A file read byte by byte through a small buffer, for the headers of picture files: the
// reader that follows (a decoder reading large blocks) goes on from the same handle.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "host/dos_files.h"

namespace steps {

class FileByteReader {
  public:
    FileByteReader(host::DosFiles& files, int handle) : files_(files), handle_(handle) {}

    bool AtEnd();  // no byte left in the file
    int Next();    // the next byte, or -1 at the end of the file
    // The next byte or little-endian word; reading past the end is a file error
    // (host::error::InputPastEnd).
    std::uint8_t Take();
    int TakeWord();
    // Hands the handle over positioned at the next unread byte.
    void Release();
    int Handle() const { return handle_; }

  private:
    host::DosFiles& files_;
    int handle_;
    std::array<std::uint8_t, 512> buffer_{};
    std::size_t fill_ = 0, pos_ = 0;
};

}  // namespace steps
