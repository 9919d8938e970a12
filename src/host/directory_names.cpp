#include "host/directory_names.h"

#include <dirent.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

namespace host {

namespace {

// What tells one state of a directory from another: every change of its names moves its
// modification and change times.
struct DirectoryStamp {
    std::uint64_t Device = 0, Inode = 0;
    std::int64_t ModifiedSec = 0, ModifiedNsec = 0, ChangedSec = 0, ChangedNsec = 0;
    friend bool operator==(const DirectoryStamp&, const DirectoryStamp&) = default;
};

DirectoryStamp StampOf(const struct stat& st) {
    return DirectoryStamp{static_cast<std::uint64_t>(st.st_dev),
                          static_cast<std::uint64_t>(st.st_ino),
                          static_cast<std::int64_t>(st.st_mtim.tv_sec),
                          static_cast<std::int64_t>(st.st_mtim.tv_nsec),
                          static_cast<std::int64_t>(st.st_ctim.tv_sec),
                          static_cast<std::int64_t>(st.st_ctim.tv_nsec)};
}

// A file system whose timestamps come from the kernel's coarse clock gives two changes within
// one tick the same time, so a directory changed in the tick it was looked at could change
// again unseen: such a look is not kept. Ticks are 10 ms at the longest (100 Hz). A time of
// whole seconds may come from a file system that keeps no finer ones (2 s on FAT): it counts
// as a tick that long. A time past the coarse clock's reading shows a file system that gives a
// change after a look a time of its own (fine-grained when it must be): on its device every
// look is kept.
#if defined(CLOCK_REALTIME_COARSE) && !defined(__EMSCRIPTEN__)
constexpr std::int64_t TickNs = 10'000'000;
constexpr std::int64_t WholeSecondsTickNs = 2'000'000'000 + TickNs;
std::vector<std::uint64_t> g_fineDevices;

bool InCurrentTick(const DirectoryStamp& stamp) {
    if (std::find(g_fineDevices.begin(), g_fineDevices.end(), stamp.Device) != g_fineDevices.end())
        return false;
    timespec now{};
    if (::clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0) return true;
    const std::int64_t nowNs = static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    const std::int64_t changedNs = stamp.ChangedSec * 1'000'000'000 + stamp.ChangedNsec;
    if (changedNs > nowNs) {
        g_fineDevices.push_back(stamp.Device);
        return false;
    }
    const auto inTick = [&](std::int64_t sec, std::int64_t nsec) {
        const std::int64_t ns = sec * 1'000'000'000 + nsec;
        return ns <= nowNs && ns >= nowNs - (nsec == 0 ? WholeSecondsTickNs : TickNs);
    };
    return inTick(stamp.ModifiedSec, stamp.ModifiedNsec) ||
           inTick(stamp.ChangedSec, stamp.ChangedNsec);
}
#else
bool InCurrentTick(const DirectoryStamp&) {
    return true;  // no coarse clock to compare with: nothing is used
}
#endif

struct KeptListing {
    DirectoryStamp Stamp;
    std::vector<ListedName> Names;
    // Listed in the tick of the directory's last change: not used for a look, but brought up to
    // date by a change of this process's own made right after, whose time may show it can be.
    bool Provisional = false;
};

// The few directories a run works in; the oldest goes first. A directory of more names than
// MaxKeptNames is listed for every look, as before, rather than held in memory.
constexpr std::size_t MaxKept = 4;
constexpr std::size_t MaxKeptNames = 4096;
std::vector<KeptListing> g_kept;
std::vector<ListedName> g_fresh;  // a listing that is not kept

// The directory looked at last in this operation, as it was then; only a change right after
// such a look keeps its listing.
struct Look {
    std::string Path;
    DirectoryStamp Stamp;
};
std::optional<Look> g_look;

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string LastComponent(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

KeptListing* Find(const DirectoryStamp& stamp) {
    for (KeptListing& kept : g_kept) {
        if (kept.Stamp.Device == stamp.Device && kept.Stamp.Inode == stamp.Inode) return &kept;
    }
    return nullptr;
}

void Drop(const DirectoryStamp& stamp) {
    std::erase_if(g_kept, [&](const KeptListing& kept) {
        return kept.Stamp.Device == stamp.Device && kept.Stamp.Inode == stamp.Inode;
    });
}

bool ReadNames(const std::string& path, std::vector<ListedName>& names) {
    names.clear();
    DIR* d = ::opendir(path.c_str());
    if (d == nullptr) return false;
    while (const dirent* entry = ::readdir(d)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        names.push_back(ListedName{std::string(name), entry->d_type});
    }
    ::closedir(d);
    return true;
}

// A look at the directory at path (a stat just taken): its kept listing when it is still as
// listed, else nothing (a listing kept of it before is dropped). A provisional listing answers
// only a look before a change (forUse false), which may bring it up to date.
KeptListing* Check(const std::string& path, const struct stat& st, bool forUse = true) {
    const DirectoryStamp stamp = StampOf(st);
    KeptListing* kept = Find(stamp);
    if (kept != nullptr && ((forUse && kept->Provisional) || !(kept->Stamp == stamp))) {
        Drop(stamp);
        kept = nullptr;
    }
    g_look = Look{path, stamp};
    return kept;
}

bool Caches() {
#if defined(__EMSCRIPTEN__)
    return false;  // the page's file system: nothing to save, and its timestamps are too coarse
#else
    return true;
#endif
}

}  // namespace

const std::vector<ListedName>* ListDirectory(const std::string& path, const struct stat* dirStat) {
    std::string dir = path.empty() ? std::string(".") : path;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();  // as DirectoryOf names it
    if (!Caches()) return ReadNames(dir, g_fresh) ? &g_fresh : nullptr;
    struct stat st {};
    if (dirStat == nullptr) {
        if (::stat(dir.c_str(), &st) != 0) return ReadNames(dir, g_fresh) ? &g_fresh : nullptr;
        dirStat = &st;
    }
    if (KeptListing* kept = Check(dir, *dirStat)) return &kept->Names;
    // The stamp is the one from before the listing: a change made meanwhile only makes the
    // next look list again.
    const DirectoryStamp stamp = StampOf(*dirStat);
    if (!ReadNames(dir, g_fresh)) return nullptr;
    if (!S_ISDIR(dirStat->st_mode) || g_fresh.size() > MaxKeptNames) return &g_fresh;
    if (g_kept.size() >= MaxKept) g_kept.erase(g_kept.begin());
    g_kept.push_back(KeptListing{stamp, std::move(g_fresh), InCurrentTick(stamp)});
    g_fresh.clear();
    return &g_kept.back().Names;
}

void NewNameOperation() {
    g_look.reset();
}

void BeforeNameChange(const std::string& path) {
    if (g_kept.empty()) return;
    const std::string dir = DirectoryOf(path);
    if (g_look && g_look->Path == dir) return;  // looked at in this operation
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
        g_look.reset();
        return;
    }
    Check(dir, st, false);
}

namespace {

// The directory after a change this process made: its listing brought up to date by
// `update` when it was as listed just before; dropped otherwise.
template <typename Update>
void AfterChange(const std::string& dir, Update&& update) {
    if (g_kept.empty()) return;
    if (!g_look || g_look->Path != dir) {
        // A change without a look just before: whatever listing there is may miss another's.
        g_kept.clear();
        return;
    }
    KeptListing* kept = Find(g_look->Stamp);
    struct stat st {};
    if (kept == nullptr || ::stat(dir.c_str(), &st) != 0 || !update(kept->Names)) {
        if (kept != nullptr) Drop(kept->Stamp);
        g_look.reset();
        return;
    }
    kept->Stamp = StampOf(st);
    g_look = Look{dir, kept->Stamp};
    kept->Provisional = InCurrentTick(kept->Stamp);
}

void Apply(std::vector<ListedName>& names, const std::string& name, NameChange change) {
    const auto at = std::find_if(names.begin(), names.end(),
                                 [&](const ListedName& listed) { return listed.Name == name; });
    if (change == NameChange::Added && at == names.end()) {
        names.push_back(ListedName{name, DT_REG});
    } else if (change == NameChange::Removed && at != names.end()) {
        names.erase(at);
    }
}

}  // namespace

void AfterNameChange(const std::string& path, NameChange change) {
    AfterChange(DirectoryOf(path), [&](std::vector<ListedName>& names) {
        if (change == NameChange::Unknown) return false;
        Apply(names, LastComponent(path), change);
        return true;
    });
}

void AfterRename(const std::string& from, const std::string& to, bool renamed) {
    const std::string dir = DirectoryOf(from);
    if (DirectoryOf(to) != dir) {
        g_kept.clear();
        return;
    }
    AfterChange(dir, [&](std::vector<ListedName>& names) {
        if (!renamed) return false;
        Apply(names, LastComponent(from), NameChange::Removed);
        Apply(names, LastComponent(to), NameChange::Added);
        return true;
    });
}

}  // namespace host
