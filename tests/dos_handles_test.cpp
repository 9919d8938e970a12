// Handle-level file access as the image code uses it: the host's create and open with their
// DOS codes, record seeks, block reads and writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "host/dos_files.h"
#include "steps/generation_pass.h"
#include "support/scenario.h"

namespace {

namespace fs = std::filesystem;
using host::OpenMode;
using DosStatus = host::DosFiles::Status;

// Fixture giving each test a fresh temporary folder and its own DosFiles. TearDown closes every
// handle, so a test that stops at a failed ASSERT leaves nothing open for the next one.
class DosHandlesTest : public ::testing::Test {
  protected:
    void TearDown() override { files_.CloseAll(); }
    void WriteBytes(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir_ + name, std::ios::binary) << bytes;
    }
    std::string ReadBytes(const std::string& name) const {
        std::ifstream in(dir_ + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string Path(const std::string& name) const { return dir_ + name; }

    testing_support::TempDir tmp_;
    // Must stay declared after tmp_: members initialise in declaration order, so dir_ reads the
    // folder only once tmp_ exists.
    std::string dir_ = tmp_.Dir();
    host::DosFiles files_;
};

TEST_F(DosHandlesTest, CreateCutsAnExistingFileToLengthZero) {
    WriteBytes("TEMP.RAW", std::string(5000, 'x'));
    const DosStatus status = files_.CreateWithDosCode(Path("temp.raw"));
    ASSERT_EQ(status.DosError, 0);
    ASSERT_NE(status.Handle, 0);
    EXPECT_EQ(fs::file_size(dir_ + "TEMP.RAW"), 0u);
    // Open for reading and writing.
    const std::uint8_t row[3] = {1, 2, 3};
    files_.Write(status.Handle, row, 3);
    // Record 1 of length 3 sits at (1 - 1) * 3 = 0, so this rewinds to the three bytes just
    // written and proves the created handle can also read.
    steps::SeekRecord(files_, status.Handle, 3, 1);
    std::uint8_t back[3] = {};
    files_.Read(status.Handle, back, 3);
    EXPECT_EQ(std::vector<std::uint8_t>(back, back + 3), std::vector<std::uint8_t>(row, row + 3));
    files_.Close(status.Handle);
    // After Close the handle number no longer counts as open.
    EXPECT_FALSE(files_.IsOpen(status.Handle));
}

// Each failing create must give handle 0 together with the DOS code; an err value makes the create
// fail with that errno instead of a real path problem.
TEST_F(DosHandlesTest, FailuresComeBackAsHandleZeroAndADosCode) {
    struct Case {
        const char* what;
        int err;  // 0: no injected fault
        std::string name;
        int code;
    };
    const Case cases[] = {
        {"missing directory", 0, "nodir/TEMP.RAW", 3},
        {"too many open files", EMFILE, "TEMP.RAW", 4},
        {"write-protected", EROFS, "TEMP.RAW", 5},
        {"drive letter", 0, "", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.err != 0) files_.InjectFault(host::FaultOp::Create, 1, c.err);
        // An empty name stands for a path with a drive letter, passed as is and not joined to the
        // temp folder, and it is expected to fail with code 3.
        const std::string name = c.name.empty() ? std::string("E:TEMP.RAW") : Path(c.name);
        const DosStatus status = files_.CreateWithDosCode(name);
        EXPECT_EQ(status.Handle, 0);
        EXPECT_EQ(status.DosError, c.code);
    }
    const DosStatus missing = files_.OpenWithDosCode(Path("SCREEN.RAW"), OpenMode::ReadWrite);
    EXPECT_EQ(missing.Handle, 0);
    EXPECT_EQ(missing.DosError, 2);
    // None of the failed calls may leave a handle behind.
    EXPECT_EQ(files_.OpenHandleCount(), 0);
}

TEST_F(DosHandlesTest, OpenHonoursTheMode) {
    WriteBytes("EGA640SC.001", "abcdef");
    // Lowercase name, uppercase file on disk: open matches regardless of case too.
    const DosStatus readWrite = files_.OpenWithDosCode(Path("ega640sc.001"), OpenMode::ReadWrite);
    ASSERT_EQ(readWrite.DosError, 0);
    // Record 2 of length 2 starts at offset 2, so XY replaces "cd" in place, giving "abXYef"
    // without changing the length.
    steps::SeekRecord(files_, readWrite.Handle, 2, 2);
    const std::uint8_t xy[2] = {'X', 'Y'};
    files_.Write(readWrite.Handle, xy, 2);
    files_.Close(readWrite.Handle);
    EXPECT_EQ(ReadBytes("EGA640SC.001"), "abXYef");

    const DosStatus readOnly = files_.OpenWithDosCode(Path("EGA640SC.001"), OpenMode::Read);
    ASSERT_EQ(readOnly.DosError, 0);
    // A write on a read-only handle throws FileError, and the unchanged contents afterwards show
    // nothing reached the file.
    EXPECT_THROW(files_.Write(readOnly.Handle, xy, 2), host::FileError);
    files_.Close(readOnly.Handle);
    EXPECT_EQ(ReadBytes("EGA640SC.001"), "abXYef");
}

// Position is length * (number - 1) in unsigned 32-bit arithmetic: 640 x 481 gives 640 * 480 =
// 307200, and record 0 becomes 65535 after the 16-bit wrap.
TEST_F(DosHandlesTest, SeekRecordPositionsAtTheUnsigned32BitProduct) {
    struct Case {
        std::uint16_t length;
        std::uint16_t number;
        std::uint64_t position;
    };
    const Case cases[] = {
        {640, 1, 0},
        {640, 2, 640},
        {640, 481, 307'200},
        {800, 600, 479'200},
        {640, 0, 65'535ull * 640},             // record 0 wraps to 65536
        {65'535, 65'535, 65'534ull * 65'535},  // the largest product fits in 32 bits
        {0, 77, 0},
    };
    // One empty file serves all cases; the seeks go past its end and Tell must still report each
    // absolute position.
    const DosStatus status = files_.CreateWithDosCode(Path("SEEK.RAW"));
    ASSERT_NE(status.Handle, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " x record " + std::to_string(c.number));
        steps::SeekRecord(files_, status.Handle, c.length, c.number);
        EXPECT_EQ(files_.Tell(status.Handle), c.position);
    }
}

// Row r is filled with r % 251, which always fits in one byte. Record 481 must return row 480,
// value 229.
TEST_F(DosHandlesTest, RecordNReadsRowNMinusOneOfARaster) {
    constexpr std::size_t Width = 640;
    // 482 rows, so record 481 is not the last row and a seek that landed one row too far would
    // show up as value 230.
    constexpr std::size_t Rows = 482;
    std::string raster(Width * Rows, '\0');
    for (std::size_t row = 0; row < Rows; ++row) {
        std::fill_n(raster.begin() + static_cast<std::ptrdiff_t>(row * Width), Width,
                    static_cast<char>(row % 251));
    }
    WriteBytes("VGA640SC.002", raster);
    const DosStatus status = files_.OpenWithDosCode(Path("VGA640SC.002"), OpenMode::ReadWrite);
    ASSERT_EQ(status.DosError, 0);
    std::vector<std::uint8_t> row(Width);
    steps::SeekRecord(files_, status.Handle, Width, 481);
    files_.Read(status.Handle, row.data(), Width);
    EXPECT_EQ(row, std::vector<std::uint8_t>(Width, 480 % 251));
}

// The file holds 640 bytes: 540 'z' then the bytes 1..100. Record 2 of length 540 starts at offset
// 540, so a 640-byte read gets only the 100 tail bytes.
TEST_F(DosHandlesTest, ShortReadLeavesTheRestOfTheBuffer) {
    std::string tail(100, '\0');
    std::iota(tail.begin(), tail.end(), 1);
    WriteBytes("RASTER", std::string(540, 'z') + tail);
    const DosStatus status = files_.OpenWithDosCode(Path("RASTER"), OpenMode::ReadWrite);
    std::vector<std::uint8_t> buf(640, 0xAA);
    steps::SeekRecord(files_, status.Handle, 540, 2);
    files_.Read(status.Handle, buf.data(), 640);
    for (std::size_t i = 0; i < 100; ++i) EXPECT_EQ(buf[i], i + 1) << i;
    // Bytes the short read did not fill keep their 0xAA fill and are not zeroed.
    for (std::size_t i = 100; i < 640; ++i) ASSERT_EQ(buf[i], 0xAA) << i;

    // At the end of the file nothing arrives at all.
    std::vector<std::uint8_t> untouched(640, 0x55);
    // The position is now 640, the end of the file, so this read delivers nothing and the 0x55
    // fill stays.
    files_.Read(status.Handle, untouched.data(), 640);
    EXPECT_EQ(untouched, std::vector<std::uint8_t>(640, 0x55));
}

// The first 320-byte write succeeds. An ENOSPC fault is then armed for the next write, which must
// throw FileError numbered DiskFull.
TEST_F(DosHandlesTest, AFailedWriteIsRaisedNotIgnored) {
    const DosStatus status = files_.CreateWithDosCode(Path("MVGASCRN.RAW"));
    const std::vector<std::uint8_t> row(320, 7);
    files_.Write(status.Handle, row.data(), row.size());
    files_.InjectFault(host::FaultOp::Write, 1, ENOSPC);
    try {
        files_.Write(status.Handle, row.data(), row.size());
        ADD_FAILURE() << "the write on a full disk passed";
    } catch (const host::FileError& e) {
        EXPECT_EQ(e.Number(), host::error::DiskFull);
    }
    files_.Close(status.Handle);
    // The data written before the failure stays, so the size is exactly 320.
    EXPECT_EQ(fs::file_size(dir_ + "MVGASCRN.RAW"), 320u);  // what was written stays
}

// The checked open and create throw FileError carrying the number mapped from the DOS code. Open
// cases inject nothing, so they fail on the path alone.
TEST_F(DosHandlesTest, CheckedOpenAndCreateRaiseTheNumberTheirDosCodeStandsFor) {
    struct Case {
        const char* what;
        int err;  // 0: no injected fault
        std::string name;
        bool create;
        int number;
    };
    const Case cases[] = {
        {"file not found", 0, "SCREEN.RAW", false, host::error::FileNotFound},
        {"missing directory", 0, "nodir/SCREEN.RAW", false, host::error::PathNotFound},
        {"missing directory on create", 0, "nodir/MVGASCRN.RAW", true, host::error::PathNotFound},
        {"too many open files", EMFILE, "MVGASCRN.RAW", true, host::error::TooManyFiles},
        {"write-protected", EROFS, "MVGASCRN.RAW", true, host::error::PermissionDenied},
        {"a device error is still an access denial", EIO, "MVGASCRN.RAW", true,
         host::error::PermissionDenied},
        // DOS has no code for a full disk; it is not passed off as a locked file.
        {"a full folder", ENOSPC, "MVGASCRN.RAW", true, host::error::DiskFull},
        {"no quota left", EDQUOT, "MVGASCRN.RAW", true, host::error::DiskFull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.err != 0) files_.InjectFault(host::FaultOp::Create, 1, c.err);
        try {
            if (c.create) {
                files_.CreateOrRaiseByDosCode(Path(c.name));
            } else {
                files_.OpenOrRaiseByDosCode(Path(c.name), OpenMode::Read);
            }
            ADD_FAILURE() << "no error raised";
        } catch (const host::FileError& e) {
            EXPECT_EQ(e.Number(), c.number);
        }
    }
    // Throwing calls leave no handle open either.
    EXPECT_EQ(files_.OpenHandleCount(), 0);
    // The code-to-number table is checked directly, including code 12, which none of the cases
    // above produces.
    const std::vector<std::pair<int, int>> codes = {{2, 53}, {3, 76}, {4, 67}, {5, 70}, {12, 75}};
    for (const auto& [code, number] : codes) EXPECT_EQ(host::ErrorNumberFromDosCode(code), number);

    WriteBytes("SCREEN.RAW", "ab");
    // On success the checked open returns a live handle, again found through a lowercase name.
    const int handle = files_.OpenOrRaiseByDosCode(Path("screen.raw"), OpenMode::Read);
    EXPECT_TRUE(files_.IsOpen(handle));
}

}  // namespace
