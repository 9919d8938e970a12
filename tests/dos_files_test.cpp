/*
 * Tests DosFiles, which maps DOS-style names and numbered handles onto a POSIX file system. It
 * covers lookups that ignore case, handles read through a block, writes gathered into blocks,
 * errno mapped to error numbers and DOS codes, injected faults, text files, wildcard searches,
 * staged files named only when whole, free space and folder locks. Each DosFilesTest works in its
 * own temporary directory through one DosFiles member. Tests that change the working directory
 * restore it before checking results, so a failed expectation cannot leave later tests elsewhere.
 */
#include "host/dos_files.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "host/read_ahead.h"
#include "support/file_error.h"
#include "support/file_size_limit.h"
#include "support/scenario.h"

namespace {

namespace fs = std::filesystem;
using host::DosFiles;
using host::FaultOp;
using host::FileError;

// A fresh directory per test, removed with everything in it (read-only parts included).
class DosFilesTest : public ::testing::Test {
  protected:
    // CloseAll runs first, so every handle's gathered bytes and descriptors are released before
    // the directory goes. Owner permissions are then added back to every directory, including
    // those a test made read-only; without them their entries could not be removed. Errors land in
    // ec and are ignored.
    void TearDown() override {
        files_.CloseAll();
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(dir_, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            // Symlinks are skipped, so permissions never change on whatever a link points at.
            if (it->is_directory() && !it->is_symlink()) {
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
            }
        }
        // The walk covers only entries below dir_, so the top directory is opened up separately.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    }

    // The name is appended directly, so dir_ must end in a separator; every "dir_ + name" in the
    // tests relies on the same thing.
    std::string Path(const std::string& name) const { return dir_ + name; }
    // Missing parent directories are created first. Any earlier contents of the file are replaced.
    void WriteBytes(const std::string& name, const std::string& bytes) const {
        fs::create_directories(fs::path(Path(name)).parent_path());
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    std::string ReadBytes(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The listing includes directories and hidden names. It is sorted, so comparisons do not
    // depend on the order the directory returns.
    std::vector<std::string> Listing(const std::string& sub = "") const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Path(sub))) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // The tests treat a result of 0 as nothing raised.
    template <typename F>
    static int ErrorOf(F&& f) {
        return testing_support::FileErrorOf(std::forward<F>(f));
    }

    // tmp_ must be declared before dir_, because dir_ is initialised from it and members are built
    // in declaration order.
    testing_support::TempDir tmp_;
    std::string dir_ = tmp_.Dir();
    // files_ is declared last, so it is destroyed before the temporary directory.
    DosFiles files_;
};

// ---- Names ----

TEST_F(DosFilesTest, ResolveMatchesEveryExistingComponentWithoutRegardToCase) {
    // Work/Sub/Ega.Plt exists in mixed case, so every lookup below must rewrite each existing
    // component to its on-disk spelling.
    WriteBytes("Work/Sub/Ega.Plt", "x");
    EXPECT_EQ(files_.Resolve(dir_ + "WORK/sub/EGA.PLT"), dir_ + "Work/Sub/Ega.Plt");
    EXPECT_EQ(files_.Resolve(dir_ + "work/SUB/"), dir_ + "Work/Sub/");
    // Components that do not exist keep their spelling, and so does everything after them.
    EXPECT_EQ(files_.Resolve(dir_ + "wOrK/NewDir/sub/File.X"), dir_ + "Work/NewDir/sub/File.X");
    EXPECT_EQ(files_.Resolve(dir_ + "WORK/sub/Missing.Bld"), dir_ + "Work/Sub/Missing.Bld");
}

TEST_F(DosFilesTest, ResolveKeepsDotsSeparatorsAndMissingPartsWhereverTheySit) {
    WriteBytes("Work/Sub/Ega.Plt", "x");
    WriteBytes("Work/Caf\xc3\xa9.Gif", "x");  // UTF-8 on disk
    // Each case pairs a name with the path Resolve must return. Doubled separators collapse to
    // one. "." and ".." stay as written while later components still match. A trailing separator
    // is kept. A component under a regular file stays as written. A code-page-437 spelling
    // resolves to the UTF-8 name on disk.
    const struct {
        const char* name;
        const char* path;
    } cases[] = {
        {"Work/Sub/Ega.Plt", "Work/Sub/Ega.Plt"},
        {"Work//Sub/./ega.plt", "Work/Sub/./Ega.Plt"},
        {"Work/Sub/../SUB/EGA.PLT", "Work/Sub/../Sub/Ega.Plt"},
        {"Work/Sub/New.Bld", "Work/Sub/New.Bld"},
        {"work/sub/New.Bld", "Work/Sub/New.Bld"},
        {"Work/Sub/", "Work/Sub/"},
        {"work/sub/ega.plt/", "Work/Sub/Ega.Plt/"},
        {"Work/Sub/Ega.Plt/x", "Work/Sub/Ega.Plt/x"},  // a file is no directory
        {"Work/Missing/Sub/ega.plt", "Work/Missing/Sub/ega.plt"},
        {"Work/Caf\x82.Gif", "Work/Caf\xc3\xa9.Gif"},  // code page 437 for the same name
        {"WORK/Caf\x82.gif", "Work/Caf\xc3\xa9.Gif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(files_.Resolve(dir_ + c.name), dir_ + c.path);
    }
    // All relative lookups run inside Work, and their results are checked only after chdir back,
    // so a mismatch cannot strand later tests in Work.
    const std::string before = fs::current_path().string();
    ASSERT_EQ(::chdir((dir_ + "Work").c_str()), 0);
    // Relative prefixes such as "./" and "../" are kept as written; only existing components are
    // rewritten. "../work" becomes "../Work" because the parent of Work holds Work.
    const std::string here = files_.Resolve("./sub/EGA.PLT");
    const std::string single = files_.Resolve("SUB");
    const std::string fresh = files_.Resolve("New.Bld");
    const std::string up = files_.Resolve("../work/SUB/");
    ASSERT_EQ(::chdir(before.c_str()), 0);
    EXPECT_EQ(here, "./Sub/Ega.Plt");
    EXPECT_EQ(single, "Sub");
    EXPECT_EQ(fresh, "New.Bld");
    EXPECT_EQ(up, "../Work/Sub/");
}

// Both spellings exist side by side, which needs a case-sensitive file system. An exact match
// wins; any other spelling may resolve to either file.
TEST_F(DosFilesTest, ResolvePrefersTheExactSpelling) {
    WriteBytes("abc", "lower");
    WriteBytes("ABC", "upper");
    EXPECT_EQ(files_.Resolve(dir_ + "abc"), dir_ + "abc");
    EXPECT_EQ(files_.Resolve(dir_ + "ABC"), dir_ + "ABC");
    const std::string either = files_.Resolve(dir_ + "Abc");
    EXPECT_TRUE(either == dir_ + "abc" || either == dir_ + "ABC") << either;
}

// A name looked for in another case is looked for in what the directory holds now: a listing
// kept from an earlier look must show every change made since, this program's own and those of
// another one made right after them (within the same clock tick).
TEST_F(DosFilesTest, LooksInAnotherCaseSeeEveryChangeSinceTheLastLook) {
    // closeNew creates a file through the layer and closes it at once. stage creates a staged file
    // and names it straight away.
    const auto closeNew = [&](const std::string& name) {
        files_.Close(files_.CreateOrRaiseByErrno(dir_ + name));
    };
    const auto stage = [&](const std::string& name) {
        files_.PutInPlace(files_.CreateStaged(dir_ + name, host::Placement::Replace));
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        const char* lookedFor;
        const char* found;  // the name on disk it stands for; as written when there is none
    };
    const std::vector<Step> steps = {
        {"another program's file", [&] { WriteBytes("pic.bld", "x"); }, "PIC.BLD", "pic.bld"},
        {"the program's own file", [&] { closeNew("TEMP.PLT"); }, "temp.plt", "TEMP.PLT"},
        {"another's right after the program's",
         [&] {
             // The program's own create is followed at once by an outside write, so a listing
             // refreshed for the program's own change must still show the outside one.
             closeNew("TEMP.IMG");
             WriteBytes("temp.x&y", "x");
         },
         "TEMP.X&Y", "temp.x&y"},
        {"renamed by another", [&] { fs::rename(Path("pic.bld"), Path("Pic.Old")); }, "PIC.BLD",
         "PIC.BLD"},
        {"the renamed name", [] {}, "pic.old", "Pic.Old"},
        {"deleted by the program", [&] { files_.Delete(dir_ + "temp.plt"); }, "TEMP.PLT",
         "TEMP.PLT"},
        {"deleted by another right after the program's delete",
         [&] {
             // The same sequence for deletes: after the program's delete, an outside delete in the
             // same tick must still be seen.
             files_.Delete(dir_ + "temp.img");
             fs::remove(Path("temp.x&y"));
         },
         "TEMP.X&Y", "TEMP.X&Y"},
        {"named whole by the program", [&] { stage("pic.new"); }, "PIC.NEW", "pic.new"},
        {"another's right after a naming",
         [&] {
             // The same sequence for naming a staged file, followed at once by an outside write.
             stage("Other.Bld");
             WriteBytes("late.gif", "x");
         },
         "LATE.GIF", "late.gif"},
    };
    // The steps run in order against the same directory, so each one also sees the state the
    // earlier steps left, such as Pic.Old after the rename.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(files_.Resolve(dir_ + step.lookedFor), dir_ + step.found);
        // FileExists is checked against fs::exists of the expected name. A stale listing then
        // fails either way: a name that is gone still found, or a new name not found.
        EXPECT_EQ(files_.FileExists(dir_ + step.lookedFor), fs::exists(Path(step.found)));
    }
    // A search lists what is there now too.
    files_.Close(files_.CreateOrRaiseByErrno(dir_ + "TEMP.RAW"));
    WriteBytes("temp.drv", "x");
    std::vector<std::string> found;
    for (const auto& f : files_.Find(dir_, "TEMP.*")) found.push_back(f.Name);
    // Find sorts with case folded, so "temp.drv" comes before "TEMP.RAW" (D before R), whichever
    // layer wrote each file.
    EXPECT_EQ(found, (std::vector<std::string>{"temp.drv", "TEMP.RAW"}));
}

TEST_F(DosFilesTest, RelativeNamesAreRelativeToTheWorkingDirectory) {
    WriteBytes("Pics/Cat.Gif", "GIF87a");
    const std::string before = fs::current_path().string();
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    const std::string current = files_.CurrentPath();
    const std::string resolved = files_.Resolve("pics/CAT.GIF");
    const bool exists = files_.FileExists("PICS/cat.gif");
    ASSERT_EQ(::chdir(before.c_str()), 0);

    EXPECT_EQ(resolved, "Pics/Cat.Gif");
    EXPECT_TRUE(exists);
    // The working directory the system reports has symlinks resolved, so the expectation uses the
    // canonical form of dir_ plus a trailing separator.
    EXPECT_EQ(current, fs::canonical(dir_).string() + "/");
}

TEST_F(DosFilesTest, CurrentPathEndsWithTheSeparator) {
    const std::string current = files_.CurrentPath();
    ASSERT_FALSE(current.empty());
    EXPECT_EQ(current.back(), '/');
    // Appending an empty path component adds exactly one trailing separator.
    EXPECT_EQ(current, (fs::current_path() / "").string());
}

TEST_F(DosFilesTest, DriveLettersAreBadNames) {
    // Each name carries a drive letter. Resolve and the raising open raise BadFileName, FileExists
    // says no, and the DOS-code create returns handle 0 with a nonzero code.
    for (const char* name : {"C:EGA.PLT", "d:\\", "D:", "c:/tmp/x"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ErrorOf([&] { files_.Resolve(name); }), host::error::BadFileName);
        EXPECT_EQ(ErrorOf([&] { files_.OpenReadOrRaiseByErrno(name); }), host::error::BadFileName);
        EXPECT_FALSE(files_.FileExists(name));
        EXPECT_EQ(files_.CreateWithDosCode(name).Handle, 0);
        EXPECT_NE(files_.CreateWithDosCode(name).DosError, 0);
    }
}

TEST_F(DosFilesTest, FileExistsOnlyForReadableRegularFiles) {
    WriteBytes("EGA.PLT", "x");
    fs::create_directory(Path("Dir.Gif"));
    // Both spellings find the one file. A directory, a missing file and a file under a missing
    // directory all give false.
    EXPECT_TRUE(files_.FileExists(dir_ + "ega.plt"));
    EXPECT_TRUE(files_.FileExists(dir_ + "EGA.PLT"));
    EXPECT_FALSE(files_.FileExists(dir_ + "DIR.GIF"));
    EXPECT_FALSE(files_.FileExists(dir_ + "missing.plt"));
    EXPECT_FALSE(files_.FileExists(dir_ + "nodir/ega.plt"));
    // The listing shows that none of these queries created anything.
    EXPECT_EQ(Listing(), (std::vector<std::string>{"Dir.Gif", "EGA.PLT"}));
}

// ---- Creating ----

TEST_F(DosFilesTest, CreatingReusesAndTruncatesAnOtherCaseName) {
    WriteBytes("EGA.PLT", "old contents that are long");
    // The create reuses the existing EGA.PLT entry and truncates it, instead of making a second
    // file named in lower case.
    const int handle = files_.CreateOrRaiseByErrno(dir_ + "ega.plt");
    files_.Write(handle, "new", 3);
    files_.Close(handle);
    EXPECT_EQ(Listing(), std::vector<std::string>{"EGA.PLT"});
    EXPECT_EQ(ReadBytes("EGA.PLT"), "new");

    WriteBytes("Sub/Temp.Raw", "0123456789");
    const auto status = files_.CreateWithDosCode(dir_ + "SUB/TEMP.RAW");
    ASSERT_EQ(status.DosError, 0);
    ASSERT_NE(status.Handle, 0);
    files_.Close(status.Handle);
    EXPECT_EQ(Listing("Sub"), std::vector<std::string>{"Temp.Raw"});
    // The DOS-code create also truncates: ten bytes before, none after.
    EXPECT_EQ(ReadBytes("Sub/Temp.Raw"), "");
}

TEST_F(DosFilesTest, ANewFileGetsTheNameAsWritten) {
    fs::create_directory(Path("Out"));
    // "OUT" resolves to the existing Out directory, while the new file keeps the spelling it was
    // given.
    files_.WriteTextFile(dir_ + "OUT/NewName.Txt", "x");
    EXPECT_EQ(Listing("Out"), (std::vector<std::string>{"NewName.Txt"}));
}

// ---- Handles ----

TEST_F(DosFilesTest, HandlesStartAtFiveAndTheLowestFreeOneIsReused) {
    WriteBytes("a", "a");
    const int first = files_.OpenReadOrRaiseByErrno(dir_ + "a");
    const int second = files_.OpenReadOrRaiseByErrno(dir_ + "a");
    const int third = files_.OpenReadOrRaiseByErrno(dir_ + "a");
    // Numbers start at 5. Closing 6 frees it, and the next open takes the lowest free number, 6
    // rather than 8, leaving three open.
    EXPECT_EQ(first, 5);
    EXPECT_EQ(second, 6);
    EXPECT_EQ(third, 7);
    files_.Close(second);
    EXPECT_FALSE(files_.IsOpen(second));
    EXPECT_EQ(files_.OpenReadOrRaiseByErrno(dir_ + "a"), 6);
    EXPECT_EQ(files_.OpenHandleCount(), 3);
}

TEST_F(DosFilesTest, ReadStopsAtTheEndAndLeavesTheRestOfTheBuffer) {
    WriteBytes("raster", std::string("ABCDEFGHIJ"));
    const int handle = files_.OpenReadOrRaiseByErrno(dir_ + "raster");
    files_.Seek(handle, 6);
    std::string buf(8, '#');
    // The read starts at 6, and the ten-byte file has 4 bytes left, so only the first 4 of the 8
    // buffer bytes change and Tell ends at 10.
    EXPECT_EQ(files_.Read(handle, buf.data(), buf.size()), 4u);
    EXPECT_EQ(buf, "GHIJ####");
    EXPECT_EQ(files_.Tell(handle), 10u);
    // At the end a read returns 0 and leaves the buffer as it was.
    EXPECT_EQ(files_.Read(handle, buf.data(), buf.size()), 0u);
    EXPECT_EQ(buf, "GHIJ####");
}

// A handle opened for reading only reads through a block it holds: short reads after seeks,
// reads across the block's end, large reads that bypass it and reads past the end of the file
// all give the file's bytes, with Tell where the reads left off.
TEST_F(DosFilesTest, ReadOnlyHandlesReadTheFilesBytesWhereverTheySeek) {
    // Longer than a block, so that reads cross its end; its last 200,000 bytes past it.
    constexpr std::uint64_t kBlock = host::ReadAhead::BlockBytes;
    // Each byte is i * 7 % 251. 251 is prime and does not divide 7, so neighbouring bytes differ
    // and the pattern never lines up with power-of-two offsets. A read from the wrong offset
    // therefore shows.
    std::string bytes(kBlock + 200'000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
    WriteBytes("raster", bytes);
    struct Step {
        std::uint64_t seek;  // kNoSeek: read on from where the last read stopped
        std::size_t length;
    };
    // All bits set is never used as a real seek position in the table, so it can mark "keep
    // reading on".
    constexpr std::uint64_t kNoSeek = ~std::uint64_t{0};
    constexpr std::uint64_t kEnd = kBlock + 200'000;
    // The steps reread the same rows and jump back. They cross offsets 65,536 and 131,072 (65,000
    // + 1,000; 131,071 + 2) and the block's end (kBlock - 100 + 20,000). They read up to and past
    // the file's end; for example, kEnd - 10 with 640 returns 10 bytes and the next 640 return 0.
    const Step steps[] = {{0, 640},
                          {kNoSeek, 640},
                          {640, 640},
                          {65'000, 1'000},
                          {kNoSeek, 800},
                          {10, 30'000},
                          {kNoSeek, 5},
                          {kEnd - 10, 640},
                          {kNoSeek, 640},
                          {kEnd + 50'000, 10},
                          {131'072, 1},
                          {131'071, 2},
                          {0, 61'440},
                          {kNoSeek, 61'440},
                          {kNoSeek, 640},
                          {65'536, 640},
                          {kBlock - 100, 20'000},
                          {kBlock - 5, 640},
                          {kNoSeek, 61'440},
                          {kEnd - 100, 20'000},
                          {kNoSeek, 20'000}};
    // Both the raising open and the DOS-code open in Read mode run the same steps and must give
    // the same bytes.
    for (const bool readOnlyOpen : {true, false}) {
        const int handle =
            readOnlyOpen ? files_.OpenReadOrRaiseByErrno(dir_ + "raster")
                         : files_.OpenWithDosCode(dir_ + "raster", host::OpenMode::Read).Handle;
        std::uint64_t at = 0;
        for (const Step& step : steps) {
            if (step.seek != kNoSeek) {
                files_.Seek(handle, step.seek);
                at = step.seek;
            }
            std::string got(step.length, '#');
            const std::size_t n = files_.Read(handle, got.data(), got.size());
            // This mirrors the file: 0 at or past the end, otherwise whichever is smaller, the
            // request or what is left. At kEnd - 10 with 640 requested, that is 10.
            const std::size_t expected =
                at >= bytes.size() ? 0 : std::min<std::size_t>(step.length, bytes.size() - at);
            ASSERT_EQ(n, expected) << "at " << at;
            // Clamping at to the size keeps substr from throwing out_of_range after a seek past
            // the end, where n is 0.
            EXPECT_EQ(got.substr(0, n), bytes.substr(std::min<std::size_t>(at, bytes.size()), n))
                << "at " << at;
            // The buffer past what was read must still hold '#', so a read may not touch bytes it
            // did not return.
            EXPECT_EQ(got.substr(n), std::string(step.length - n, '#')) << "at " << at;
            at += n;
            // Tell advances by the bytes actually read. After the seek to kEnd + 50,000 it stays
            // there, because the read returns 0.
            EXPECT_EQ(files_.Tell(handle), at);
        }
        files_.Close(handle);
    }
}

// A reading handle's block is sized by the file's size at the open: a file that grew far past
// that through another handle, and a larger file read with the block a smaller one's handle
// left, still read whole, row by row, up to their ends.
TEST_F(DosFilesTest, ReadOnlyHandlesReadFilesThatOutgrowTheirBlock) {
    // Builds size bytes of i * step % 251, so the two files below hold different bytes.
    const auto pattern = [](std::size_t size, int step) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * step % 251);
        return bytes;
    };
    // Reads 640-byte rows until a read returns 0. The size check stops a handle that returns more
    // than the file holds, which would otherwise loop forever.
    const auto readInRows = [&](int handle, std::size_t expectedSize) {
        std::string all, row(640, '#');
        while (const std::size_t n = files_.Read(handle, row.data(), row.size())) {
            all.append(row, 0, n);
            if (all.size() > expectedSize) break;
        }
        return all;
    };
    WriteBytes("grows", std::string(1000, 'a'));
    const int reader = files_.OpenReadOrRaiseByErrno(dir_ + "grows");
    std::string first(10, '#');
    // This first read happens while the file still has 1,000 bytes.
    ASSERT_EQ(files_.Read(reader, first.data(), first.size()), 10u);
    const std::string grown = pattern(100'000, 7);
    // The ReadWrite handle writes from offset 0, overwriting the 1,000 bytes and growing the file
    // to 100,000.
    const int writer = files_.OpenOrRaiseByDosCode(dir_ + "grows", host::OpenMode::ReadWrite);
    files_.Write(writer, grown.data(), grown.size());
    files_.Close(writer);
    // Reading from 0 must return all 100,000 bytes, not only the 1,000 there were at the open.
    files_.Seek(reader, 0);
    EXPECT_EQ(readInRows(reader, grown.size()), grown);
    files_.Close(reader);

    const std::string large = pattern(host::ReadAhead::BlockBytes + 70'000, 13);
    WriteBytes("large", large);
    // reader's number is free again, so this open takes the lowest free number, the one reader
    // had, for a file 70,000 bytes longer than a block.
    const int next = files_.OpenReadOrRaiseByErrno(dir_ + "large");
    EXPECT_EQ(readInRows(next, large.size()), large);
    files_.Close(next);
}

// What is written to a file through another handle, or by creating it again, is what a handle
// reading it sees next, even where it read the same bytes before.
TEST_F(DosFilesTest, ReadOnlyHandlesSeeWhatOtherHandlesWrite) {
    WriteBytes("TEMP.RAW", std::string(1000, 'a'));
    const int reader = files_.OpenReadOrRaiseByErrno(dir_ + "TEMP.RAW");
    std::string got(4, '#');
    ASSERT_EQ(files_.Read(reader, got.data(), got.size()), 4u);
    EXPECT_EQ(got, "aaaa");

    // Another spelling of the same name opens the same file for writing.
    const int writer = files_.OpenOrRaiseByDosCode(dir_ + "temp.raw", host::OpenMode::ReadWrite);
    files_.Write(writer, "bcd", 3);
    files_.Seek(reader, 0);
    ASSERT_EQ(files_.Read(reader, got.data(), got.size()), 4u);
    // reader had already read bytes 0-3 as "aaaa". After seeking back it must see "bcd" written
    // over bytes 0-2.
    EXPECT_EQ(got, "bcda");

    files_.Seek(writer, 1000);
    // The write at 1,000 grows the file to 1,003 bytes, so a read from 999 gives one 'a' and then
    // "end".
    files_.Write(writer, "end", 3);
    files_.Seek(reader, 999);
    ASSERT_EQ(files_.Read(reader, got.data(), got.size()), 4u);
    EXPECT_EQ(got, "aend");
    files_.Close(writer);

    // Creating the file again empties it, so reads from 999 and from 0 both return nothing,
    // whatever reader saw before.
    files_.Close(files_.CreateOrRaiseByErrno(dir_ + "TEMP.RAW"));
    files_.Seek(reader, 999);
    EXPECT_EQ(files_.Read(reader, got.data(), got.size()), 0u);
    files_.Seek(reader, 0);
    EXPECT_EQ(files_.Read(reader, got.data(), got.size()), 0u);

    // WriteTextFile replaces the file with 3 bytes, and a 4-byte read returns only those 3.
    files_.WriteTextFile(dir_ + "TEMP.RAW", "xyz");
    files_.Seek(reader, 0);
    ASSERT_EQ(files_.Read(reader, got.data(), got.size()), 3u);
    EXPECT_EQ(got.substr(0, 3), "xyz");
}

// A created file's writes are gathered and written in blocks. Rows in order, rows written
// again after a seek back, a gap left as zeros, writes larger than half a block and writes
// across a block's end all land where they were written; every reader in between (the writing
// handle itself, a handle opened to read, one opened to update) sees them, and so does the disk
// once the handle is closed.
TEST_F(DosFilesTest, CreatedFilesGatherWritesAndEveryReaderSeesThem) {
    const int writer = files_.CreateOrRaiseByErrno(dir_ + "MVGASCRN.RAW");
    std::string model;
    // Mirrors each write in model. resize pads any gap with '\0', matching the zeros the file must
    // read back. Tell must stand right after the written bytes.
    const auto write = [&](std::uint64_t at, std::size_t length, char fill) {
        files_.Seek(writer, at);
        files_.Write(writer, std::string(length, fill).data(), length);
        if (model.size() < at + length) model.resize(at + length, '\0');
        model.replace(at, length, std::string(length, fill));
        EXPECT_EQ(files_.Tell(writer), at + length);
    };
    // Opened before the writes, so that only their reads can bring the gathered bytes out.
    const int reader = files_.OpenReadOrRaiseByErrno(dir_ + "mvgascrn.raw");
    const int updater =
        files_.OpenWithDosCode(dir_ + "MVGASCRN.RAW", host::OpenMode::ReadWrite).Handle;
    // Each handle reads from 0 with a buffer 10 bytes longer than model, so any extra bytes would
    // show. Its position is then restored, so later writes are not moved by the check.
    const auto everyReaderSees = [&](const std::string& where) {
        for (const int handle : {writer, reader, updater}) {
            const std::uint64_t back = files_.Tell(handle);
            files_.Seek(handle, 0);
            std::string got(model.size() + 10, '#');
            got.resize(files_.Read(handle, got.data(), got.size()));
            EXPECT_EQ(got, model) << where << ", handle " << handle;
            files_.Seek(handle, back);
        }
    };
    // 100 rows of 800 bytes make 80,000 bytes, with the letter cycling every 26 rows.
    for (int row = 0; row < 100; ++row) write(row * 800, 800, static_cast<char>('a' + row % 26));
    everyReaderSees("rows in order");
    write(800, 800, '1');
    // model grows to 200,010 bytes, with offsets 80,000 to 199,999 left as zeros.
    write(200'000, 10, '2');  // past the end: the gap reads as zeros
    // Covers 3,000 to 42,999, overwriting rows 3 to 53 in one write.
    write(3'000, 40'000, '3');
    // Covers 65,530 to 65,549, across offset 65,536.
    write(65'530, 20, '4');
    everyReaderSees("after seeks");
    // This write follows the last check through the handles, so only the disk comparison after the
    // closes sees it.
    write(200'010, 5, '5');
    files_.Close(writer);
    files_.Close(reader);
    files_.Close(updater);
    EXPECT_EQ(ReadBytes("MVGASCRN.RAW"), model);

    // Created again while the first handle still holds gathered bytes: they were written
    // before the new file emptied it, as they would have been unbuffered.
    const int first = files_.CreateOrRaiseByErrno(dir_ + "PIC.BLD");
    files_.Write(first, "old", 3);
    // The second create happens while first still holds "old". The empty file after both closes
    // shows those bytes did not land after the truncation.
    const int second = files_.CreateOrRaiseByErrno(dir_ + "pic.bld");
    files_.Close(first);
    files_.Close(second);
    EXPECT_EQ(ReadBytes("PIC.BLD"), "");
}

// Handles that update a file gather their writes too. Two handles writing the same bytes in
// turns leave the last write's bytes, and what each gathered is on disk at its close.
TEST_F(DosFilesTest, HandlesWritingOneFileLeaveTheLastWrite) {
    WriteBytes("TEMP.RAW", std::string(3000, '.'));
    const int updater = files_.OpenOrRaiseByDosCode(dir_ + "TEMP.RAW", host::OpenMode::ReadWrite);
    // Two ReadWrite handles on the same file, opened by different spellings.
    const int other = files_.OpenOrRaiseByDosCode(dir_ + "temp.raw", host::OpenMode::ReadWrite);
    std::string model(3000, '.');
    const auto write = [&](int handle, std::uint64_t at, const std::string& bytes) {
        files_.Seek(handle, at);
        files_.Write(handle, bytes.data(), bytes.size());
        model.replace(at, bytes.size(), bytes);
    };
    // Writes overlap in turns, and model applies them in the same order. The result is 'd' at 0,
    // 'a' from 1 to 49, 'b' from 50 to 99, 'c' from 100 to 149, 'e' from 150 to 159 and 'c' from
    // 160 to 199.
    write(updater, 0, std::string(100, 'a'));
    write(other, 50, std::string(100, 'b'));
    write(updater, 100, std::string(100, 'c'));
    write(other, 0, "d");
    write(updater, 150, std::string(10, 'e'));
    files_.Seek(other, 0);
    std::string got(3000, '#');
    // other reads updater's writes too, even though both handles may still be holding them.
    ASSERT_EQ(files_.Read(other, got.data(), got.size()), 3000u);
    EXPECT_EQ(got, model);
    // model.replace cuts the replaced count to the 10 bytes that exist and inserts all 20, so
    // model grows to 3,010 bytes, like the file. The following "g" lands inside that range.
    write(other, 2990, std::string(20, 'f'));
    write(updater, 2995, "g");
    files_.Close(other);
    files_.Close(updater);
    EXPECT_EQ(ReadBytes("TEMP.RAW"), model);
}

// A block that cannot be written (the disk fills) is reported by a write to the handle at most
// a block later, or by its close, with the full disk's error; what reached the disk is what was
// written, up to where it filled.
TEST_F(DosFilesTest, AGatheredBlockThatDoesNotFitIsReported) {
    // 300 rows of 640 bytes offer 192,000 bytes against room for 100,000.
    constexpr std::size_t kRoom = 100'000, kRow = 640;
    std::string written;
    std::size_t firstFailure = 0;  // bytes offered before the first reported failure
    std::vector<int> errors;
    {
        // While limit is in scope, the file can hold only kRoom bytes; past that, writes fail as a
        // full disk.
        const testing_support::FileSizeLimit limit(kRoom);
        const int handle = files_.CreateOrRaiseByErrno(dir_ + "TEMP.RAW");
        for (int row = 0; row < 300; ++row) {
            const std::string bytes(kRow, static_cast<char>('a' + row % 26));
            // Errors are collected without stopping, so rows keep being offered after the first
            // failure.
            const int err = ErrorOf([&] { files_.Write(handle, bytes.data(), bytes.size()); });
            // firstFailure counts the bytes offered before the row that first failed. If row 160
            // fails first, it is 102,400.
            if (err != 0 && errors.empty()) firstFailure = static_cast<std::size_t>(row) * kRow;
            if (err != 0) errors.push_back(err);
            if (err == 0) written += bytes;
        }
        // If no write reported the failure, the close must.
        if (const int err = ErrorOf([&] { files_.Close(handle); }); err != 0) {
            errors.push_back(err);
        }
    }
    ASSERT_FALSE(errors.empty());
    for (const int err : errors) EXPECT_EQ(err, host::error::DiskFull);
    // The failure must surface within one gathered block past the room.
    EXPECT_LE(firstFailure, kRoom + host::WriteBehind::BlockBytes);
    const std::string onDisk = ReadBytes("TEMP.RAW");
    EXPECT_EQ(onDisk.size(), kRoom);
    // The disk holds exactly kRoom bytes, and they are the start of the rows whose writes were
    // accepted.
    EXPECT_EQ(onDisk, written.substr(0, onDisk.size()));
    // The handle is gone even when its close raised.
    EXPECT_EQ(files_.OpenHandleCount(), 0);
}

// Another file operation by name writes the gathered bytes out first; when that write fails,
// the operation itself goes on, and the failure is still reported by the writing handle: by
// its next write or by its close, with the full disk's error, once.
TEST_F(DosFilesTest, ABlockThatFailsWhenAnotherOperationWritesItIsReportedByTheHandle) {
    // 3,000 gathered bytes are more than the 1,000 bytes of room, so writing them out must fail.
    constexpr std::size_t kRoom = 1'000, kGathered = 3'000;
    WriteBytes("OTHER.DAT", "other\r\n");
    struct Trigger {
        const char* what;
        std::function<void()> run;
    };
    // Each trigger is an operation by name that must write out the gathered bytes first; each
    // raises nothing itself.
    const Trigger triggers[] = {
        {"open by name", [&] { files_.Close(files_.OpenReadOrRaiseByErrno(Path("other.dat"))); }},
        {"open with a DOS code",
         [&] { files_.Close(files_.OpenWithDosCode(Path("OTHER.DAT")).Handle); }},
        {"create by name", [&] { files_.Close(files_.CreateOrRaiseByErrno(Path("NEW.DAT"))); }},
        {"whole-file read", [&] { files_.ReadTextLines(Path("OTHER.DAT")); }},
        {"whole-file write", [&] { files_.WriteTextFile(Path("TEXT.DAT"), "t"); }},
        {"delete", [&] { files_.Delete(Path("NEW.DAT")); }},
        {"delete by mask", [&] { files_.DeleteMatching(dir_, "*.TMP"); }},
        {"free-space probe", [&] { files_.FreeBytes(dir_); }},
    };
    for (const Trigger& trigger : triggers) {
        for (const bool reportedByClose : {false, true}) {
            SCOPED_TRACE(std::string(trigger.what) + (reportedByClose ? ", close" : ", write"));
            // NEW.DAT and OLD.TMP are made again each round, because the delete triggers remove
            // them.
            WriteBytes("NEW.DAT", "");
            WriteBytes("OLD.TMP", "");
            int reported = 0;
            {
                const testing_support::FileSizeLimit limit(kRoom);
                const int handle = files_.CreateOrRaiseByErrno(Path("TEMP.RAW"));
                const std::string row(kGathered, 'r');
                ASSERT_EQ(ErrorOf([&] { files_.Write(handle, row.data(), row.size()); }), 0);
                // An empty file shows the row is still held by the handle, not written.
                ASSERT_EQ(fs::file_size(Path("TEMP.RAW")), 0u) << "the row was not gathered";

                EXPECT_EQ(ErrorOf(trigger.run), 0);
                // kRoom bytes on disk show the trigger wrote out the block and hit the limit,
                // while the trigger itself raised nothing.
                EXPECT_EQ(fs::file_size(Path("TEMP.RAW")), kRoom) << "the block was not written";

                if (!reportedByClose) {
                    reported = ErrorOf([&] { files_.Write(handle, row.data(), 10); });
                    // Once the next write has reported the failure, the close must not report it
                    // again.
                    EXPECT_EQ(ErrorOf([&] { files_.Close(handle); }), 0) << "reported twice";
                } else {
                    reported = ErrorOf([&] { files_.Close(handle); });
                }
            }
            EXPECT_EQ(reported, host::error::DiskFull);
            // Every round closes its handle, whether the error came from the write or the close.
            EXPECT_EQ(files_.OpenHandleCount(), 0);
        }
    }
}

TEST_F(DosFilesTest, FifosAreNotOpenedAsFiles) {
    // Opening a FIFO would wait for a writer; this host reads only files and devices.
    const std::string fifo = Path("pipe.gif");
    // Without a writer, opening this FIFO for reading would block, so each query below must turn
    // it down without opening it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ErrorOf([&] { files_.OpenReadOrRaiseByErrno(fifo); }), host::error::PathFileAccess);
    EXPECT_EQ(files_.OpenWithDosCode(fifo).Handle, 0);
    EXPECT_FALSE(files_.FileExists(fifo));
    // The FIFO matches "*.gif" by name, yet Find leaves it out.
    EXPECT_TRUE(files_.Find(dir_, "*.gif").empty());
}

TEST_F(DosFilesTest, SeekAndTellUseSixtyFourBitPositions) {
    const int handle = files_.CreateOrRaiseByErrno(dir_ + "big");
    // 5,000,000,000 is beyond 32 bits, and the file is empty, so the seek only sets the position
    // without writing anything.
    files_.Seek(handle, 5'000'000'000ull);
    EXPECT_EQ(files_.Tell(handle), 5'000'000'000ull);
    files_.Seek(handle, 3);
    EXPECT_EQ(files_.Tell(handle), 3u);
}

TEST_F(DosFilesTest, WriteThenReadBackThroughAnOpenedHandle) {
    const auto created = files_.CreateWithDosCode(dir_ + "rw.bin");
    ASSERT_NE(created.Handle, 0);
    std::vector<std::uint8_t> data(70'000);
    // i * 7 truncated to a byte, over 70,000 bytes.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    files_.Write(created.Handle, data.data(), data.size());
    files_.Close(created.Handle);

    const auto opened = files_.OpenWithDosCode(dir_ + "RW.BIN");
    ASSERT_EQ(opened.DosError, 0);
    std::vector<std::uint8_t> back(data.size());
    EXPECT_EQ(files_.Read(opened.Handle, back.data(), back.size()), data.size());
    EXPECT_EQ(back, data);
    files_.Seek(opened.Handle, 0);
    // The default mode of OpenWithDosCode lets this write reach the disk, as the check after the
    // close shows.
    files_.Write(opened.Handle, "Z", 1);
    files_.Close(opened.Handle);
    EXPECT_EQ(ReadBytes("rw.bin")[0], 'Z');
}

TEST_F(DosFilesTest, UnknownHandlesAreBadFileNumbers) {
    char c = 0;
    // 42 was never handed out, 0 never is, and 5 is the first number but nothing is open.
    EXPECT_EQ(ErrorOf([&] { files_.Read(42, &c, 1); }), host::error::BadFileNameOrNumber);
    EXPECT_EQ(ErrorOf([&] { files_.Write(0, &c, 1); }), host::error::BadFileNameOrNumber);
    EXPECT_EQ(ErrorOf([&] { files_.Close(5); }), host::error::BadFileNameOrNumber);
}

TEST_F(DosFilesTest, CloseAllReleasesEveryHandle) {
    WriteBytes("a", "a");
    const int a = files_.OpenReadOrRaiseByErrno(dir_ + "a");
    // The handle is not kept; CloseAll must release it anyway.
    files_.CreateOrRaiseByErrno(dir_ + "b");
    ASSERT_EQ(files_.OpenHandleCount(), 2);
    files_.CloseAll();
    EXPECT_EQ(files_.OpenHandleCount(), 0);
    char c = 0;
    // a's old number is no longer valid, and the next open starts again at 5.
    EXPECT_EQ(ErrorOf([&] { files_.Read(a, &c, 1); }), host::error::BadFileNameOrNumber);
    EXPECT_EQ(files_.OpenReadOrRaiseByErrno(dir_ + "a"), 5);
}

TEST_F(DosFilesTest, DestroyingTheFileLayerClosesItsDescriptors) {
    WriteBytes("a", "a");
    auto countFds = [] {
        // Counts this process's open descriptors. The iterator holds one of its own while
        // counting, but it does so in every count, so it cancels out.
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    };
    if (!fs::exists("/proc/self/fd")) GTEST_SKIP() << "no /proc/self/fd";
    const auto before = countFds();
    {
        DosFiles local;
        local.OpenReadOrRaiseByErrno(dir_ + "a");
        local.CreateOrRaiseByErrno(dir_ + "b");
        // Each open handle holds exactly one descriptor.
        EXPECT_EQ(countFds(), before + 2);
    }
    // Destroying local closes both descriptors without any Close call.
    EXPECT_EQ(countFds(), before);
}

// ---- Errors ----

TEST(DosFilesErrors, ErrnoMapsOntoTheProgramsErrorNumbers) {
    // parentMissing separates a missing file from a missing path: ENOENT gives 53 and code 2 for
    // the file, 76 and code 3 when the parent is missing.
    struct Case {
        int err;
        bool parentMissing;
        int number;
        int dosCode;
    };
    const Case cases[] = {
        {ENOENT, false, 53, 2},       {ENOENT, true, 76, 3},  {ENOTDIR, false, 76, 3},
        {ENOSPC, false, 61, 5},       {EDQUOT, false, 61, 5}, {EACCES, false, 70, 5},
        {EPERM, false, 70, 5},        {EROFS, false, 70, 5},  {EIO, false, 57, 5},
        {ENAMETOOLONG, false, 64, 5}, {EINVAL, false, 64, 5}, {EISDIR, false, 75, 5},
        {ENOMEM, false, 7, 5},        {EMFILE, false, 67, 4}, {ENFILE, false, 67, 4},
        {EEXIST, false, 58, 5},       {EXDEV, false, 75, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(std::strerror(c.err)) + (c.parentMissing ? " (no parent)" : ""));
        // The error number is what the raising calls throw; the DOS code is what the WithDosCode
        // calls return.
        EXPECT_EQ(host::ErrorNumberFromErrno(c.err, c.parentMissing), c.number);
        EXPECT_EQ(host::DosCodeFromErrno(c.err, c.parentMissing), c.dosCode);
    }
}

TEST_F(DosFilesTest, MissingFilesAndPathsAreToldApart) {
    WriteBytes("plain", "x");
    fs::create_directory(Path("Dir"));
    struct Case {
        std::string name;
        int number;
        int dosCode;
    };
    const Case cases[] = {
        {"missing.gif", 53, 2},
        {"nodir/missing.gif", 76, 3},
        {"plain/inside", 76, 3},  // a file used as a directory
    };
    // Each name goes through both opens. The raising open gives the error number; the DOS-code
    // open gives handle 0 and the code.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ErrorOf([&] { files_.OpenReadOrRaiseByErrno(dir_ + c.name); }), c.number);
        const auto opened = files_.OpenWithDosCode(dir_ + c.name);
        EXPECT_EQ(opened.Handle, 0);
        EXPECT_EQ(opened.DosError, c.dosCode);
    }
    // Creating needs only the directory.
    EXPECT_EQ(files_.CreateWithDosCode(dir_ + "nodir/new.raw").DosError, 3);
    EXPECT_EQ(ErrorOf([&] { files_.CreateOrRaiseByErrno(dir_ + "nodir/new.raw"); }), 76);
    // A directory is no file to open or create.
    EXPECT_EQ(ErrorOf([&] { files_.OpenReadOrRaiseByErrno(dir_ + "DIR"); }),
              host::error::PathFileAccess);
    EXPECT_EQ(ErrorOf([&] { files_.CreateOrRaiseByErrno(dir_ + "dir"); }),
              host::error::PathFileAccess);
    EXPECT_EQ(files_.OpenWithDosCode(dir_ + "dir").DosError, 5);
    // A 5,000-byte name is reported as a bad name rather than as not found.
    EXPECT_EQ(ErrorOf([&] { files_.OpenReadOrRaiseByErrno(dir_ + std::string(5000, 'n')); }),
              host::error::BadFileName);
    // None of the failed opens leaves a handle behind.
    EXPECT_EQ(files_.OpenHandleCount(), 0);
}

TEST_F(DosFilesTest, ReadOnlyDirectoryIsPermissionDenied) {
    // Root ignores directory permissions, so the checks below could not fail there.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
    fs::create_directory(Path("locked"));
    WriteBytes("locked/old.raw", "x");
    // With read and execute only, entries can be found and read but not created or removed,
    // whatever the name's case.
    fs::permissions(Path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(ErrorOf([&] { files_.CreateOrRaiseByErrno(dir_ + "LOCKED/new.raw"); }),
              host::error::PermissionDenied);
    EXPECT_EQ(files_.CreateWithDosCode(dir_ + "locked/new.raw").DosError, 5);
    EXPECT_EQ(ErrorOf([&] { files_.Delete(dir_ + "locked/OLD.RAW"); }),
              host::error::PermissionDenied);
    EXPECT_EQ(ErrorOf([&] { files_.DeleteMatching(dir_ + "locked/", "*.RAW"); }),
              host::error::PermissionDenied);
    // Neither delete removed the file.
    EXPECT_TRUE(fs::exists(Path("locked/old.raw")));
}

TEST_F(DosFilesTest, AFullDeviceRaisesDiskFull) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // Writes to this device fail with ENOSPC. The expectation is that the first Write already
    // raises.
    const int handle = files_.CreateOrRaiseByErrno("/dev/full");
    const std::string data(100, 'x');
    EXPECT_EQ(ErrorOf([&] { files_.Write(handle, data.data(), data.size()); }),
              host::error::DiskFull);
}

// ---- Fault injection ----

TEST_F(DosFilesTest, InjectedCreateFaultHitsTheNthCreateOfAnyKind) {
    // Count 3 means the third create from now. The raising create, the DOS-code create and
    // WriteTextFile's create all count.
    files_.InjectFault(FaultOp::Create, 3, ENOSPC);
    const int first = files_.CreateOrRaiseByErrno(dir_ + "one");
    const auto second = files_.CreateWithDosCode(dir_ + "two");
    EXPECT_NE(first, 0);
    EXPECT_NE(second.Handle, 0);
    EXPECT_EQ(ErrorOf([&] { files_.WriteTextFile(dir_ + "three", "x"); }), 61);
    // The injected failure comes before the file exists, so nothing is left under the name.
    EXPECT_FALSE(fs::exists(Path("three")));
    // Used up: the next create works again.
    EXPECT_NO_THROW(files_.WriteTextFile(dir_ + "three", "x"));

    // Count 1 hits the very next create, and each injected errno maps as in the errno table.
    files_.InjectFault(FaultOp::Create, 1, EACCES);
    const auto refused = files_.CreateWithDosCode(dir_ + "four");
    EXPECT_EQ(refused.Handle, 0);
    EXPECT_EQ(refused.DosError, 5);
    files_.InjectFault(FaultOp::Create, 1, EMFILE);
    EXPECT_EQ(files_.CreateWithDosCode(dir_ + "four").DosError, 4);
    files_.InjectFault(FaultOp::Create, 1, EROFS);
    EXPECT_EQ(ErrorOf([&] { files_.WriteTextFile(dir_ + "x.plt", "x"); }), 70);
}

TEST_F(DosFilesTest, InjectedOpenFaultHitsOpensByName) {
    WriteBytes("EGA.PLT", std::string("\xFD\0\0\0\0\x01\0\x2A", 8));
    files_.InjectFault(FaultOp::Open, 2, EIO);
    // A FileExists query is not counted as an open, so the raising open is first and ReadTextLines
    // is second.
    EXPECT_TRUE(files_.FileExists(dir_ + "EGA.PLT"));  // a query, not an open for use
    EXPECT_NE(files_.OpenReadOrRaiseByErrno(dir_ + "EGA.PLT"), 0);
    EXPECT_EQ(ErrorOf([&] { files_.ReadTextLines(dir_ + "EGA.PLT"); }), 57);
    // The fault is used up, so the same read now works and returns the 8 bytes as one line.
    EXPECT_EQ(files_.ReadTextLines(dir_ + "EGA.PLT").size(), 1u);

    files_.InjectFault(FaultOp::Open, 1, ENOENT);
    EXPECT_EQ(files_.OpenWithDosCode(dir_ + "EGA.PLT").DosError, 2);
    files_.InjectFault(FaultOp::Open, 1, ENOMEDIUM);
    // ENOMEDIUM is reported as DiskNotReady.
    EXPECT_EQ(ErrorOf([&] { files_.ReadTextLines(dir_ + "EGA.PLT"); }), host::error::DiskNotReady);
}

TEST_F(DosFilesTest, InjectedWriteFaultLeavesWhatWasWritten) {
    const int handle = files_.CreateOrRaiseByErrno(dir_ + "TEMP.RAW");
    files_.InjectFault(FaultOp::Write, 3, ENOSPC);
    files_.Write(handle, "row1", 4);
    files_.Write(handle, "row2", 4);
    // The third write fails. The file ends as "row1row2row4", so the failed write's bytes never
    // land and the next write continues right after row2.
    EXPECT_EQ(ErrorOf([&] { files_.Write(handle, "row3", 4); }), host::error::DiskFull);
    files_.Write(handle, "row4", 4);
    files_.Close(handle);
    EXPECT_EQ(ReadBytes("TEMP.RAW"), "row1row2row4");

    files_.InjectFault(FaultOp::Write, 1, EDQUOT);
    // The file is created but its write fails, so it is left empty and no handle stays open.
    EXPECT_EQ(ErrorOf([&] { files_.WriteTextFile(dir_ + "temp.drv", "D:/\r\n"); }), 61);
    EXPECT_EQ(ReadBytes("temp.drv"), "");  // created, nothing written
    EXPECT_EQ(files_.OpenHandleCount(), 0);
}

TEST_F(DosFilesTest, FaultBoundToANameCountsOnlyThatFile) {
    // A fault bound to a name counts only that file's writes, and the name matches without regard
    // to case: TEMP.RAW here.
    files_.InjectFault(FaultOp::Write, 2, ENOSPC, "temp.raw");
    const int raw = files_.CreateOrRaiseByErrno(dir_ + "TEMP.RAW");
    const int other = files_.CreateOrRaiseByErrno(dir_ + "TEMP.PLT");
    files_.Write(raw, "row1", 4);
    files_.Write(other, "plt", 3);
    files_.WriteTextFile(dir_ + "TEMP.IMG", "img");
    EXPECT_EQ(ErrorOf([&] { files_.Write(raw, "row2", 4); }), host::error::DiskFull);
    files_.CloseAll();
    // Writes to TEMP.PLT and TEMP.IMG did not count, so the second write to TEMP.RAW is the one
    // that failed, and only row1 landed.
    EXPECT_EQ(ReadBytes("TEMP.RAW"), "row1");
    EXPECT_EQ(ReadBytes("TEMP.PLT"), "plt");

    files_.InjectFault(FaultOp::Create, 1, EROFS, "TEMP.DRV");
    // TEMP.X&Y is not the bound name, so its create uses nothing up; the later create of temp.drv
    // matches TEMP.DRV.
    EXPECT_NO_THROW(files_.WriteTextFile(dir_ + "TEMP.X&Y", "xy"));
    EXPECT_EQ(ErrorOf([&] { files_.WriteTextFile(dir_ + "temp.drv", "d"); }), 70);
    files_.InjectFault(FaultOp::Open, 1, EIO, "EGAPAL16.001");
    WriteBytes("EGAPAL16.001", "x");
    // EGA.PLT does not exist in this test's directory, so its open fails with not-found on its
    // own.
    EXPECT_EQ(files_.OpenWithDosCode(dir_ + "EGA.PLT").DosError,
              2);  // not that file: its own failure
    // The bound open fails with EIO, which maps to DOS code 5.
    EXPECT_EQ(files_.OpenWithDosCode(dir_ + "egapal16.001").DosError, 5);
}

TEST_F(DosFilesTest, APendingFaultCanBeWithdrawn) {
    files_.InjectFault(FaultOp::Create, 1, ENOSPC);
    // Count 0 takes back the pending fault.
    files_.InjectFault(FaultOp::Create, 0, 0);
    EXPECT_NO_THROW(files_.CreateOrRaiseByErrno(dir_ + "a"));
}

// ---- Text files ----

TEST_F(DosFilesTest, TextLinesEndWithCrLfOrLf) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // A line ends at CRLF or LF. A final line without an end is kept, a trailing end adds no empty
    // line and an empty file gives no lines. The byte the case marks as the end of the file stops
    // reading, and a lone CR stays part of its line.
    const Case cases[] = {
        {"D:\\WORK\\\r\nPIC\r\n", {"D:\\WORK\\", "PIC"}},
        {"a\nb\r\nc", {"a", "b", "c"}},
        {"x\r\n\r\ny\n", {"x", "", "y"}},
        {"", {}},
        {"one\r\n\x1A junk after end of file", {"one"}},
        {"cr only\r", {"cr only\r"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteBytes("TEMP.DRV", c.text);
        EXPECT_EQ(files_.ReadTextLines(dir_ + "temp.drv"), c.lines);
    }
    std::string longLine(10'000, 'q');
    WriteBytes("long.txt", longLine + "\r\nend\r\n");
    // A 10,000-byte line comes back whole, followed by the next line.
    EXPECT_EQ(files_.ReadTextLines(dir_ + "long.txt"), (std::vector<std::string>{longLine, "end"}));
    // Each read opens and closes its own handle.
    EXPECT_EQ(files_.OpenHandleCount(), 0);
}

TEST_F(DosFilesTest, WriteTextFileWritesTheTextAsGiven) {
    WriteBytes("TEMP.FLE", "something much longer than the new text");
    // The name in another case reuses TEMP.FLE, and the shorter text replaces the longer one
    // entirely.
    files_.WriteTextFile(dir_ + "temp.fle", "PIC.GIF\r\n 640 \r\n");
    EXPECT_EQ(Listing(), std::vector<std::string>{"TEMP.FLE"});
    EXPECT_EQ(ReadBytes("TEMP.FLE"), "PIC.GIF\r\n 640 \r\n");
}

// ---- Directory search ----

TEST(DosMask, WildcardTable) {
    struct Case {
        const char* name;
        const char* mask;
        bool match;
    };
    // Name and extension match separately, the extension being what follows the last dot. '?'
    // matches one character, or nothing at the end of its part. '*' takes the rest of its part. A
    // mask without a dot needs an empty extension, an empty mask matches nothing, and only ASCII
    // letters fold.
    const Case cases[] = {
        {"EGA350SC.001", "EGA350SC.???", true},
        {"ega350sc.1", "EGA350SC.???", true},
        {"EGA350SC", "EGA350SC.???", true},
        {"EGA350SC.", "EGA350SC.???", true},
        {"EGA350SC.0001", "EGA350SC.???", false},
        {"EGA350SCX.001", "EGA350SC.???", false},
        {"EGA350S.001", "EGA350SC.???", false},
        {"XEGASCRN.12", "xegascrn.???", true},
        {"CAT.GIF", "*.gif", true},
        {"a.b.gif", "*.gif", true},
        {"a.gif.b", "*.gif", false},
        {"README", "*.gif", false},
        {"CAT.GIFF", "*.gif", false},
        {".gif", "*.gif", true},  // empty name part; hidden names are left out by Find instead
        {"README", "*.*", true},
        {"CAT.GIF", "*.*", true},
        {"README", "*", true},
        {"CAT.GIF", "*", false},  // no dot in the mask: the extension must be empty
        {"CAT.GIF", "C*.G*", true},
        {"DOG.GIF", "C*.G*", false},
        {"CAT.GIF", "C?T.GIF", true},
        {"CT.GIF", "C?T.GIF", false},  // '?' matches nothing only at the end of its part
        {"CA.GIF", "CA??.GIF", true},
        {"CATS.GIF", "C*X.GIF", true},  // what follows '*' in a part does not count
        {"cat.gif", "CAT.GIF", true},
        {"CAT.GIF", "CAT.GI", false},
        {"CAT.GI", "CAT.GIF", false},
        {"CAT", "CAT.", true},
        {"CAT.GIF", "", false},
        {"ÄPFEL.GIF", "äPFEL.GIF", false},  // only ASCII letters fold
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " ~ " + c.mask);
        EXPECT_EQ(host::MatchesMask(c.name, c.mask), c.match);
    }
}

TEST(DosNamesTest, NamesOrderAsTheirUpperCaseBytes) {
    // The order Find lists in: ASCII letters folded up, every other byte as itself and above
    // the ASCII ones, a name before the longer names it begins.
    struct Case {
        const char* a;
        const char* b;
        int order;  // the sign of CompareNoCase(a, b)
    };
    const Case cases[] = {
        {"cat.gif", "CAT.GIF", 0},
        {"a", "B", -1},
        {"b", "A", 1},
        {"_", "a", 1},      // folded up, not down: 'A' (0x41) comes before '_' (0x5F)
        {"z", "\x82", -1},  // a code-page-437 letter after every ASCII one
        {"\x82", "\xA0", -1},
        {"ab", "ABC", -1},
        {"abc", "AB", 1},
        {"", "", 0},
    };
    // Reduces any comparison result to -1, 0 or 1, since only the sign is defined.
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " ~ " + c.b);
        EXPECT_EQ(sign(host::CompareNoCase(c.a, c.b)), c.order);
    }
}

TEST_F(DosFilesTest, FindListsMatchingRegularFilesSortedWithoutRegardToCase) {
    for (int i = 0; i < 40; ++i) {
        // i * 37 % 101 gives 40 different numbers, because 37 and 101 share no factor and i stays
        // below 101. Every third name has an upper-case extension.
        WriteBytes("pic" + std::to_string(i * 37 % 101) + (i % 3 == 0 ? ".GIF" : ".gif"), "x");
    }
    WriteBytes("notes.txt", "x");
    WriteBytes(".hidden.gif", "x");
    fs::create_directory(Path("folder.gif"));
    fs::create_directory(Path(".git"));
    fs::create_symlink(Path("pic0.GIF"), Path("link.gif"));
    fs::create_symlink(Path("nowhere.gif"), Path("dangling.gif"));

    // What the directory itself returns, filtered by hand, then sorted with case folded.
    std::vector<std::string> expected;
    DIR* d = ::opendir(dir_.c_str());
    ASSERT_NE(d, nullptr);
    // The expected names come from the directory itself, not from Find, so the test does not
    // repeat Find's own logic.
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        // The size check makes the last four bytes exist and excludes a bare ".gif".
        const bool gif = name.size() > 4 && (name.substr(name.size() - 4) == ".gif" ||
                                             name.substr(name.size() - 4) == ".GIF");
        // Names starting with a dot, the directory and the dangling link are left out. link.gif
        // stays, because it points to a regular file.
        if (gif && name[0] != '.' && name != "folder.gif" && name != "dangling.gif") {
            expected.push_back(name);
        }
    }
    ::closedir(d);
    // 40 pictures plus link.gif.
    ASSERT_EQ(expected.size(), 41u);
    // Folds ASCII letters with toupper on unsigned char. The names here are all ASCII, so this
    // order agrees with CompareNoCase.
    const auto upper = [](std::string t) {
        for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return t;
    };
    std::sort(expected.begin(), expected.end(),
              [&](const std::string& a, const std::string& b) { return upper(a) < upper(b); });

    std::vector<std::string> found;
    for (const auto& f : files_.Find(dir_, "*.GIF")) found.push_back(f.Name);
    EXPECT_EQ(found, expected);
}

TEST_F(DosFilesTest, FindResolvesTheDirectoryAndFindsNothingWhereThereIsNothing) {
    WriteBytes("Captures/EGA350SC.007", "x");
    WriteBytes("Captures/EGAPAL16.007", "x");
    const auto found = files_.Find(dir_ + "CAPTURES/", "ega350sc.???");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Name, "EGA350SC.007");
    EXPECT_TRUE(files_.Find(dir_ + "nodir/", "*.*").empty());
    EXPECT_TRUE(files_.Find(dir_ + "Captures/", "*.gif").empty());
    // A drive-letter directory gives an empty result rather than raising.
    EXPECT_TRUE(files_.Find("Q:\\", "*.*").empty());
}

TEST_F(DosFilesTest, DeleteRemovesTheFileWhateverTheCase) {
    WriteBytes("RuReady.Now", "D");
    files_.Delete(dir_ + "ruready.now");
    EXPECT_TRUE(Listing().empty());
    // A second delete reports the file missing (53); under a missing directory it reports the path
    // missing (76).
    EXPECT_EQ(ErrorOf([&] { files_.Delete(dir_ + "ruready.now"); }), 53);
    EXPECT_EQ(ErrorOf([&] { files_.Delete(dir_ + "nodir/ruready.now"); }), 76);
    fs::create_directory(Path("sub"));
    // A directory cannot be deleted this way; it raises and stays.
    EXPECT_NE(ErrorOf([&] { files_.Delete(dir_ + "sub"); }), 0);
    EXPECT_TRUE(fs::exists(Path("sub")));
}

TEST_F(DosFilesTest, DeleteMatchingRemovesOnlyMatchingFiles) {
    for (const char* name : {"TEMP.RAW", "temp.plt", "Temp.Drv", "TEMPO.RAW", "KEEP.RAW"}) {
        WriteBytes(name, "x");
    }
    fs::create_directory(Path("TEMP.DIR"));
    // "temp.*" needs the name part to be exactly TEMP in any case, so TEMPO.RAW stays, and the
    // directory TEMP.DIR is not a file to remove.
    files_.DeleteMatching(dir_, "temp.*");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"KEEP.RAW", "TEMP.DIR", "TEMPO.RAW"}));
    // Nothing left to match, or no directory at all, is not an error.
    EXPECT_NO_THROW(files_.DeleteMatching(dir_, "temp.*"));
    EXPECT_NO_THROW(files_.DeleteMatching(dir_ + "nodir/", "*.*"));
}

// ---- Free space ----

TEST_F(DosFilesTest, FreeBytesOfTheFileSystemHoldingTheDirectory) {
    fs::create_directory(Path("Work"));
    struct statvfs vfs {};
    ASSERT_EQ(::statvfs(dir_.c_str(), &vfs), 0);
    // Blocks available to unprivileged users times the fragment size gives free bytes. The value
    // is taken before and after the call to bracket it.
    const std::uint64_t before = std::uint64_t{vfs.f_bavail} * vfs.f_frsize;
    const std::uint64_t measured = files_.FreeBytes(dir_ + "WORK/");
    ASSERT_EQ(::statvfs(dir_.c_str(), &vfs), 0);
    const std::uint64_t after = std::uint64_t{vfs.f_bavail} * vfs.f_frsize;
    // Other processes may write meanwhile; allow for that.
    const std::uint64_t slack = 64ull << 20;
    EXPECT_GE(measured + slack, std::min(before, after));
    EXPECT_LE(measured, std::max(before, after) + slack);
}

TEST_F(DosFilesTest, FreeBytesOfAMissingDirectoryIsPathNotFound) {
    WriteBytes("plain", "x");
    EXPECT_EQ(ErrorOf([&] { files_.FreeBytes(dir_ + "nodir/"); }), host::error::PathNotFound);
    // A regular file used as a directory is also path-not-found, and a drive letter is a bad name.
    EXPECT_EQ(ErrorOf([&] { files_.FreeBytes(dir_ + "plain/"); }), host::error::PathNotFound);
    EXPECT_EQ(ErrorOf([&] { files_.FreeBytes("D:\\"); }), host::error::BadFileName);

    // The override replaces the measured figure, but a missing directory still fails. Setting
    // nullopt brings back the real figure, which this test assumes is not exactly 128,000.
    files_.SetFreeSpaceOverride(128'000);
    EXPECT_EQ(files_.FreeBytes(dir_), 128'000u);
    EXPECT_EQ(ErrorOf([&] { files_.FreeBytes(dir_ + "nodir/"); }), host::error::PathNotFound);
    files_.SetFreeSpaceOverride(std::nullopt);
    EXPECT_NE(files_.FreeBytes(dir_), 128'000u);
}

}  // namespace

// ---- Files written whole ----

namespace staged {

struct PlacementCase {
    const char* what;
    host::Placement placement;
    bool earlierFile;  // a file of the name is there already
    bool named;        // the new file gets the name
    int error;         // what PutInPlace raises, 0 for nothing
};

// Runs the staged-file test once per PlacementCase, each in the fixture's fresh directory.
class StagedFiles : public DosFilesTest, public ::testing::WithParamInterface<PlacementCase> {};

// Until it is named the file is under a hidden name only; then it is under its own, or (never
// replacing) refused with the earlier file untouched. Nothing hidden is left either way.
TEST_P(StagedFiles, AppearUnderTheirNameOnlyWhole) {
    const PlacementCase& c = GetParam();
    if (c.earlierFile) WriteBytes("PIC.BLD", "earlier");
    const int handle = files_.CreateStaged(Path("PIC.BLD"), c.placement);
    files_.Write(handle, "new picture", 11);
    // While unnamed, the new file sits beside any earlier PIC.BLD under a name beginning
    // ".PIC.BLD.".
    const std::vector<std::string> meanwhile = Listing();
    EXPECT_EQ(meanwhile.size(), c.earlierFile ? 2u : 1u);
    for (const std::string& name : meanwhile) {
        if (name != "PIC.BLD") {
            // rfind with position 0 checks only the start of the name, making this a starts-with
            // test.
            EXPECT_EQ(name.rfind(".PIC.BLD.", 0), 0u) << name;
        }
    }
    if (c.earlierFile) {
        EXPECT_EQ(ReadBytes("PIC.BLD"), "earlier");
    }
    // PutInPlace closes the handle in every case, refused or not, and removes the hidden file.
    EXPECT_EQ(ErrorOf([&] { files_.PutInPlace(handle); }), c.error);
    EXPECT_FALSE(files_.IsOpen(handle));
    EXPECT_EQ(Listing(), std::vector<std::string>{"PIC.BLD"});
    EXPECT_EQ(ReadBytes("PIC.BLD"), c.named ? "new picture" : "earlier");
}

// Only NewOnly over an earlier file is refused; the case's what field names each instance.
INSTANTIATE_TEST_SUITE_P(
    Table, StagedFiles,
    ::testing::Values(PlacementCase{"NewName", host::Placement::NewOnly, false, true, 0},
                      PlacementCase{"NewNameReplacing", host::Placement::Replace, false, true, 0},
                      PlacementCase{"Replaced", host::Placement::Replace, true, true, 0},
                      PlacementCase{"NeverOverAnEarlierResult", host::Placement::NewOnly, true,
                                    false, host::error::FileAlreadyExists}),
    [](const ::testing::TestParamInfo<PlacementCase>& p) { return std::string(p.param.what); });

// Closed before it is named (an aborted rendering, a failure on the way, the end of the file
// layer), a staged file leaves nothing behind.
TEST_F(DosFilesTest, StagedFilesClosedUnnamedLeaveNothing) {
    WriteBytes("MVGASCRN.RAW", "earlier");
    // This staged file would replace MVGASCRN.RAW, but Close without PutInPlace must leave the
    // earlier contents.
    const int closed = files_.CreateStaged(Path("MVGASCRN.RAW"), host::Placement::Replace);
    files_.Write(closed, "rows", 4);
    files_.Close(closed);
    const int dropped = files_.CreateStaged(Path("MVGASCRN.PLT"), host::Placement::Replace);
    files_.Write(dropped, std::string(100000, 'p').data(), 100000);
    // CloseAll drops the second staged file along with its 100,000 written bytes.
    files_.CloseAll();
    {
        // The handle is never closed; destroying the layer must still remove its hidden file.
        DosFiles other;
        other.Write(other.CreateStaged(Path("PIC.BLD"), host::Placement::NewOnly), "x", 1);
    }
    EXPECT_EQ(Listing(), std::vector<std::string>{"MVGASCRN.RAW"});
    EXPECT_EQ(ReadBytes("MVGASCRN.RAW"), "earlier");
}

// A failure on the way is the failure of the file's own name, and removes it: a full disk at
// the write, a refused create, a rename that fails, a folder in the way.
TEST_F(DosFilesTest, StagedFilesFailUnderTheirOwnName) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        int number;
    };
    // A fault bound to OUT.PLT reaches the staged file even though it is written under a hidden
    // name. The folder case fails only at the naming, and the last case has no directory to create
    // in.
    const Case cases[] = {
        {"disk full", [&] { files_.InjectFault(FaultOp::Write, 1, ENOSPC, "OUT.PLT"); },
         host::error::DiskFull},
        {"quota at the create", [&] { files_.InjectFault(FaultOp::Create, 1, EDQUOT, "OUT.PLT"); },
         host::error::DiskFull},
        {"rename refused", [&] { files_.InjectFault(FaultOp::PutInPlace, 1, EACCES, "OUT.PLT"); },
         host::error::PermissionDenied},
        {"a folder at the name", [&] { fs::create_directory(Path("OUT.PLT")); },
         host::error::PathFileAccess},
        {"no such folder", [] {}, host::error::PathNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        const std::string name =
            std::string(c.what) == "no such folder" ? "nodir/OUT.PLT" : "OUT.PLT";
        // Each case must raise somewhere between CreateStaged and PutInPlace, with the file's own
        // name in the message.
        try {
            const int handle = files_.CreateStaged(Path(name), host::Placement::Replace);
            files_.Write(handle, "palette", 7);
            files_.PutInPlace(handle);
            ADD_FAILURE() << "nothing raised";
        } catch (const FileError& e) {
            EXPECT_EQ(e.Number(), c.number);
            EXPECT_NE(std::string(e.what()).find("OUT.PLT"), std::string::npos) << e.what();
        }
        // Releases any handle a failure left open before the listing is taken.
        files_.CloseAll();
        // The only thing allowed to remain is the folder case's own OUT.PLT directory.
        for (const std::string& left : Listing())
            EXPECT_TRUE(left == "OUT.PLT" && fs::is_directory(Path(left))) << left;
        // Clears that directory for the next case; if nothing is there, this does nothing.
        fs::remove_all(Path("OUT.PLT"));
    }
}

TEST_F(DosFilesTest, FileSizeCountsWhatHandlesGathered) {
    EXPECT_EQ(files_.FileSize(Path("none")), std::nullopt);
    fs::create_directory(Path("dir"));
    EXPECT_EQ(files_.FileSize(Path("DIR")), std::nullopt);
    const int handle = files_.CreateOrRaiseByErrno(Path("Raster"));
    files_.Write(handle, "0123456789", 10);
    // FileSize includes the 10 bytes the open handle holds, written to disk or not. A missing name
    // and a directory give nullopt.
    EXPECT_EQ(files_.FileSize(Path("RASTER")), 10u);
    files_.Close(handle);
}

}  // namespace staged

// ---- Folders shared with another HUEWARP ----

// The lock is the folder's own: another holder (another process, or another file layer here)
// is kept out until the first lets go; the same layer asking again, by any name of the
// folder, still holds it.
TEST_F(DosFilesTest, AFolderIsHeldByOneFileLayerAtATime) {
    fs::create_directory(Path("Work"));
    DosFiles other;
    // The same layer asking again, by another spelling or through "..", keeps holding the folder.
    EXPECT_EQ(files_.LockFolder(Path("work/")), host::FolderLock::Held);
    EXPECT_EQ(files_.LockFolder(Path("WORK/../Work")), host::FolderLock::Held);
    EXPECT_EQ(other.LockFolder(Path("Work")), host::FolderLock::Busy);
    // Path("") is dir_ itself, a different folder from Work, so other can take it; files_ is then
    // kept out of it.
    EXPECT_EQ(other.LockFolder(Path("")), host::FolderLock::Held);  // another folder
    EXPECT_EQ(files_.LockFolder(Path("")), host::FolderLock::Busy);
    // A missing folder and a drive-letter name are both Missing, not Busy.
    EXPECT_EQ(other.LockFolder(Path("gone/")), host::FolderLock::Missing);
    EXPECT_EQ(other.LockFolder("C:/"), host::FolderLock::Missing);
    // ReleaseFolders lets go of every folder files_ holds, so other can take Work. After other
    // lets go, files_ can take it again.
    files_.ReleaseFolders();
    EXPECT_EQ(other.LockFolder(Path("Work")), host::FolderLock::Held);
    other.ReleaseFolders();
    EXPECT_EQ(files_.LockFolder(Path("Work")), host::FolderLock::Held);
}
