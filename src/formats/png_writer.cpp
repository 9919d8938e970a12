#include "formats/png_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "formats/png_library.h"
#include "host/screen_render.h"

namespace formats {

namespace {

// Removes the temporary file unless it was renamed into place.
class TemporaryFile {
  public:
    explicit TemporaryFile(std::string name) : name_(std::move(name)) {}
    ~TemporaryFile() {
        if (!kept_) ::unlink(name_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::string& Name() const { return name_; }
    void Keep() { kept_ = true; }

  private:
    std::string name_;
    bool kept_ = false;
};

std::string Errno() {
    return std::strerror(errno);
}

// ".NAME.XXXXXX" in the directory of path: hidden, and on the same file system for the rename.
std::string TemporaryPattern(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return directory + "." + name + ".XXXXXX";
}

}  // namespace

bool WritePng(const std::string& path, const std::uint8_t* rgb, int width, int height,
              std::string& error) {
    auto fail = [&](const std::string& problem) {
        error = path + ": " + problem;
        return false;
    };
    if (width <= 0 || height <= 0) return fail("empty image");
    PngApi png;
    if (std::string why; !LoadPng(png, why)) return fail("cannot write the PNG: " + why);
    std::string pattern = TemporaryPattern(path);
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return fail("cannot create a file beside it: " + Errno());
    TemporaryFile temporary(pattern);

    // mkstemp makes the file private; give it the permissions a new file would get.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);

    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        const std::string problem = Errno();
        ::close(fd);
        return fail("cannot write: " + problem);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    const bool written = png.WriteToStdio(&image, file, 0, rgb, 0, nullptr) != 0;
    const std::string pngProblem = image.message;
    png.Free(&image);
    // Buffered bytes reach the disk only here: a full disk shows up at fflush, fsync or fclose.
    const bool flushed = std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
    const std::string flushProblem = flushed ? "" : Errno();
    const bool closed = std::fclose(file) == 0;
    if (!written) return fail("cannot write the PNG: " + pngProblem);
    if (!flushed || !closed) return fail("cannot write: " + (flushed ? Errno() : flushProblem));
    if (std::rename(temporary.Name().c_str(), path.c_str()) != 0) {
        return fail("cannot write: " + Errno());
    }
    temporary.Keep();
    return true;
}

bool WriteScreenPng(const host::Machine& machine, const std::string& path, std::string& error) {
    auto image = std::make_unique<host::ScreenImage>();
    host::RenderScreen(machine, host::BlinkPhase{}, *image);
    return WritePng(path, image->Rgb.data(), image->Width, image->Height, error);
}

}  // namespace formats
