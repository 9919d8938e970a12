/*
 * Serves a file byte by byte from a 512-byte buffer that is refilled from the handle. Release
 * seeks back over the bytes buffered but not yet taken, so the next reader continues from there.
 */
#include "steps/file_byte_reader.h"

namespace steps {

bool FileByteReader::AtEnd() {
    if (pos_ < fill_) return false;
    fill_ = files_.Read(handle_, buffer_.data(), buffer_.size());
    pos_ = 0;
    return fill_ == 0;
}

int FileByteReader::Next() {
    return AtEnd() ? -1 : buffer_[pos_++];
}

std::uint8_t FileByteReader::Take() {
    const int byte = Next();
    if (byte < 0)
        throw host::FileError(host::error::InputPastEnd, "input past the end of the file");
    return static_cast<std::uint8_t>(byte);
}

int FileByteReader::TakeWord() {
    const int low = Take();
    return low | (Take() << 8);
}

void FileByteReader::Release() {
    const std::uint64_t here = files_.Tell(handle_);
    // Tell is past the whole buffered block, so the unread fill_ - pos_ bytes are subtracted.
    files_.Seek(handle_, here - (fill_ - pos_));
    fill_ = pos_ = 0;
}

}  // namespace steps
