/*
 * Chooses where the prepared files go and writes them there. ResolveDestination turns the command
 * line's output into a folder or a GIF path. ChooseNames then picks one path per prepared file:
 * NextCaptureNumber gives a capture's shared number, and a GIF gets the given path or the first
 * free name built from the input's stem. PlaceFiles writes every file to a hidden temporary beside
 * its path before renaming any of them. Two Cleanup lists track the temporaries and the names
 * already given, so a throw at any step unlinks both; `paths` and `prepared.files` must match in
 * length and order.
 */
#include "output_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string_view>

#include "export/file_access.h"
#include "host/staged_file.h"
#include "prepare_error.h"

namespace prepare {

namespace {

PrepareError OutputError(const std::string& path, const std::string& problem) {
    return PrepareError(Failure::Output, path + ": " + problem);
}

PrepareError TakenError(const std::string& path) {
    return OutputError(path, "exists; choose another name or give --force");
}

std::string Errno() {
    return std::strerror(errno);
}

bool Exists(const std::string& path) {
    // lstat does not follow a symbolic link, so a link counts as taken even when it points
    // nowhere.
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// A name in `folder` that exists in any case.
bool Taken(const std::string& folder, const std::string& name) {
    return Exists(folder + name) || tools::FindFile(folder, name).has_value();
}

std::string Numbered(std::string_view prefix, int number) {
    // Numbers here run from 1 to 999, so ".%03d" gives four characters (7 gives ".007"), well
    // within the eight bytes.
    char extension[8];
    std::snprintf(extension, sizeof extension, ".%03d", number);
    return std::string(prefix) + extension;
}

// The number of NAME.nnn when `name` (upper case) is `prefix` followed by three digits.
std::optional<int> NumberAfter(const std::string& name, std::string_view prefix) {
    // The name must be the prefix, a dot and exactly three characters: against prefix "NAME",
    // "NAME.042" passes and "NAME.42" or "NAME_042" does not.
    if (name.size() != prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
        name[prefix.size()] != '.') {
        return std::nullopt;
    }
    const std::string digits = name.substr(prefix.size() + 1);
    if (digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    // Three checked digits always fit an int, so stoi cannot throw here; "000" gives 0.
    return std::stoi(digits);
}

}  // namespace

Destination ResolveDestination(const std::optional<std::string>& output, OutputKind kind) {
    Destination destination;
    if (!output) return destination;
    // An existing folder wins whatever its extension; a missing trailing slash is added so names
    // can be appended directly.
    if (tools::IsDirectory(*output)) {
        destination.folder = output->back() == '/' ? *output : *output + "/";
        return destination;
    }
    // Anything that is not a folder must be a .gif name for a GIF output; a capture needs a folder
    // for its numbered names.
    const bool gifName = kind == OutputKind::Gif && tools::UpperExtensionOf(*output) == "GIF";
    if (!gifName) {
        throw OutputError(*output, Exists(*output) ? "not a folder (a capture's names are "
                                                     "numbered in a folder)"
                                                   : "no such folder");
    }
    const std::string folder = tools::DirectoryOf(*output);
    // An empty folder part is not checked: the GIF then goes in the current folder.
    if (!folder.empty() && !tools::IsDirectory(folder)) {
        throw OutputError(folder, "no such folder");
    }
    destination.folder = folder;
    destination.gifPath = *output;
    return destination;
}

int NextCaptureNumber(const std::string& folder, tools::CaptureKind kind) {
    const formats::CaptureKind& format = tools::FormatOf(kind);
    std::set<int> used;
    // The unique_ptr calls closedir on every return and on every throw below.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.empty() ? "." : folder.c_str()),
                                            &closedir);
    if (!dir) throw OutputError(folder.empty() ? "." : folder, "cannot list: " + Errno());
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = tools::ToUpper(entry->d_name);
        // Both prefixes feed one set, so a number used by either file of the pair is taken for
        // both.
        for (const std::string_view prefix : {format.RasterPrefix, format.PalettePrefix}) {
            if (const auto number = NumberAfter(name, prefix)) used.insert(*number);
        }
    }
    // Used {1, 2, 7} gives 8, leaving 3 to 6 unused. Only once 999 is in use does the lowest free
    // number come back, so used {5, ..., 999} gives 1.
    const int next = used.empty() ? 1 : *used.rbegin() + 1;
    if (next <= 999) return next;
    for (int number = 1; number <= 999; ++number) {
        if (!used.count(number)) return number;
    }
    throw OutputError(
        folder.empty() ? "." : folder,
        "every number from " + std::string(format.RasterPrefix) + ".001 to .999 is taken");
}

std::vector<std::string> ChooseNames(const Destination& destination, const std::string& input,
                                     const PreparedSource& prepared, OutputKind kind,
                                     bool replace) {
    // Every file of a capture shares one number: the palette role gets the palette prefix and
    // every other role the raster prefix.
    if (const auto capture = CaptureKindOf(kind)) {
        const formats::CaptureKind& format = tools::FormatOf(*capture);
        const int number = NextCaptureNumber(destination.folder, *capture);
        std::vector<std::string> paths;
        for (const PreparedFile& file : prepared.files) {
            const std::string_view prefix =
                file.role == FileRole::Palette ? format.PalettePrefix : format.RasterPrefix;
            paths.push_back(destination.folder + Numbered(prefix, number));
        }
        return paths;
    }
    if (destination.gifPath) {
        const std::string name = tools::NameOf(*destination.gifPath);
        // With `replace` the check is skipped; without it, GiveName refuses again at rename time,
        // which also covers a name taken after this check.
        if (!replace && Taken(destination.folder, name)) throw TakenError(*destination.gifPath);
        return {*destination.gifPath};
    }
    std::string stem = tools::StemOf(input);
    if (stem.empty()) stem = "picture";
    // Stem "cat" tries "cat.gif", then "cat-2.gif", and so on up to "cat-999.gif".
    for (int copy = 1; copy <= 999; ++copy) {
        const std::string name = stem + (copy == 1 ? "" : "-" + std::to_string(copy)) + ".gif";
        if (!Taken(destination.folder, name)) return {destination.folder + name};
    }
    throw OutputError(destination.folder + stem + ".gif", "taken, and so are -2 to -999");
}

namespace {

// Removes the files it holds unless told to keep them.
class Cleanup {
  public:
    // Whatever is still listed when the object dies is unlinked, and unlink's failures are
    // ignored.
    ~Cleanup() {
        for (const std::string& path : paths_) ::unlink(path.c_str());
    }
    void Add(const std::string& path) { paths_.push_back(path); }
    // std::erase drops every copy of the path, not only the first.
    void Forget(const std::string& path) { std::erase(paths_, path); }

  private:
    std::vector<std::string> paths_;
};

// The whole of `bytes` in a new hidden file beside `path`, flushed to the disk; its name.
std::string WriteTemporary(const std::string& path, const std::vector<std::uint8_t>& bytes,
                           Cleanup& cleanup) {
    std::string name;
    const int fd = host::CreateHidden(path, name);
    if (fd < 0) throw OutputError(path, "cannot create a file beside it: " + Errno());
    // The name is registered before any byte is written, so a throw below removes the partial
    // file.
    cleanup.Add(name);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        // Zero bytes written counts as a failure; retrying it could loop forever.
        if (wrote <= 0) {
            const std::string problem = wrote < 0 ? Errno() : "nothing written";
            ::close(fd);
            throw OutputError(path, "cannot write: " + problem);
        }
        done += static_cast<std::size_t>(wrote);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) throw OutputError(path, "cannot write: " + Errno());
    return name;
}

// Gives `temporary` the name `path`; without `replace`, a name that exists (whatever it is, a
// symbolic link included) is refused.
void GiveName(const std::string& temporary, const std::string& path, bool replace) {
    const int err = host::PutInPlace(temporary, path,
                                     replace ? host::Placement::Replace : host::Placement::NewOnly);
    // With `replace`, an EEXIST is not a refusal and falls through to the general report below.
    if (err == EEXIST && !replace) throw TakenError(path);
    if (err != 0) throw OutputError(path, "cannot write: " + std::string(std::strerror(err)));
}

}  // namespace

void PlaceFiles(const std::vector<std::string>& paths, const PreparedSource& prepared,
                bool replace) {
    // Every file is written before any is named, so a failed write leaves no name given.
    Cleanup temporaries;
    std::vector<std::string> written;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        written.push_back(WriteTemporary(paths[i], prepared.files[i].bytes, temporaries));
    }
    Cleanup placed;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        GiveName(written[i], paths[i], replace);
        // After the rename the temporary's own name is gone, so it is forgotten, and the final
        // path joins `placed` so that a later failure unlinks it.
        temporaries.Forget(written[i]);
        placed.Add(paths[i]);
    }
    // On success every name is forgotten, so neither Cleanup removes anything when it is
    // destroyed.
    for (const std::string& path : paths) placed.Forget(path);
}

}  // namespace prepare
