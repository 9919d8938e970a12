/*
 * Checks the DOS-style file primitives against a host::DosFiles table: create, open with an access
 * code, seek by record number, block read and write, close, and the plain memory copy MoveBlock.
 * Each test runs in its own fresh folder, which SetUp makes and TearDown removes after closing
 * every handle still open. The helpers write and read files directly, beside the primitives, so
 * results are checked on disk. Failures show as a DosStatus with handle 0 and a DOS code, or as a
 * thrown host::FileError for block writes, and InjectFault reaches host errors that a real folder
 * cannot produce.
 */
#include "steps/dos_primitives.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace steps;

class DosPrimitivesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        // mkdtemp replaces the six X's in place, so the pattern lives in a writable string; TMPDIR
        // is used when set, otherwise /tmp.
        std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/huewarp-prim-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // The trailing slash lets each helper append a file name by plain concatenation.
        dir_ = pattern + "/";
    }
    void TearDown() override {
        // Handles a test left open, for instance after a failed assertion, are closed before the
        // folder goes.
        files_.CloseAll();
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        fs::remove_all(dir_, ec);
    }
    void WriteBytes(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir_ + name, std::ios::binary) << bytes;
    }
    std::string ReadBytes(const std::string& name) const {
        std::ifstream in(dir_ + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The callers append the terminating 0 to every name they hand over.
    std::string Asciiz(const std::string& name) const { return dir_ + name + '\0'; }

    std::string dir_;
    host::DosFiles files_;
};

TEST_F(DosPrimitivesTest, CreateCutsAnExistingFileToLengthZero) {
    WriteBytes("TEMP.RAW", std::string(5000, 'x'));
    // The name is in lower case while the file on disk is TEMP.RAW; the size check below expects
    // the create to reach that existing file, so names match regardless of case.
    const DosStatus status = DosCreate(files_, Asciiz("temp.raw"));
    ASSERT_EQ(status.dosError, 0);
    ASSERT_NE(status.handle, 0);
    EXPECT_EQ(fs::file_size(dir_ + "TEMP.RAW"), 0u);
    // Open for reading and writing.
    const std::uint8_t row[3] = {1, 2, 3};
    DosWriteBlock(files_, status.handle, 3, row);
    // With a record length of 3, record 1 starts at byte (1 - 1) × 3 = 0, so the seek rewinds to
    // the three bytes just written.
    DosSeekRecord(files_, status.handle, 3, 1);
    std::uint8_t back[3] = {};
    DosReadBlock(files_, status.handle, 3, back);
    EXPECT_EQ(std::vector<std::uint8_t>(back, back + 3), std::vector<std::uint8_t>(row, row + 3));
    DosClose(files_, status.handle);
    EXPECT_FALSE(files_.IsOpen(status.handle));
}

TEST_F(DosPrimitivesTest, FailuresComeBackAsHandleZeroAndADosCode) {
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
        // Only cases with an error number arm a fault, which makes the next host create fail with
        // that errno so its DOS code can be checked.
        if (c.err != 0) files_.InjectFault(host::FaultOp::Create, 1, c.err);
        // The explicit length 11 keeps the terminating zero inside the std::string; a name with a
        // drive letter is expected to fail with code 3, like a missing directory.
        const std::string name = c.name.empty() ? std::string("E:TEMP.RAW\0", 11) : Asciiz(c.name);
        const DosStatus status = DosCreate(files_, name);
        EXPECT_EQ(status.handle, 0);
        EXPECT_EQ(status.dosError, c.code);
    }
    const DosStatus missing = DosOpen(files_, Asciiz("SCREEN.RAW"), 2, 0);
    EXPECT_EQ(missing.handle, 0);
    EXPECT_EQ(missing.dosError, 2);
    EXPECT_EQ(files_.OpenHandleCount(), 0);
}

TEST_F(DosPrimitivesTest, OpenHonoursTheAccessCode) {
    WriteBytes("EGA640SC.001", "abcdef");
    // Access code 2 opens for reading and writing; the lower-case name again reaches the
    // upper-case file.
    const DosStatus readWrite = DosOpen(files_, Asciiz("ega640sc.001"), 2, 0);
    ASSERT_EQ(readWrite.dosError, 0);
    // Record 2 of length 2 starts at byte 2, so "XY" overwrites "cd" and the file reads abXYef
    // after the close.
    DosSeekRecord(files_, readWrite.handle, 2, 2);
    const std::uint8_t xy[2] = {'X', 'Y'};
    DosWriteBlock(files_, readWrite.handle, 2, xy);
    DosClose(files_, readWrite.handle);
    EXPECT_EQ(ReadBytes("EGA640SC.001"), "abXYef");

    const DosStatus readOnly = DosOpen(files_, Asciiz("EGA640SC.001"), 0, 4);
    ASSERT_EQ(readOnly.dosError, 0);
    // A write through a read-only handle throws instead of returning a status, and the file stays
    // as it was.
    EXPECT_THROW(DosWriteBlock(files_, readOnly.handle, 2, xy), host::FileError);
    DosClose(files_, readOnly.handle);
    EXPECT_EQ(ReadBytes("EGA640SC.001"), "abXYef");

    // Access code 3 is refused with DOS code 12 and no handle.
    const DosStatus invalid = DosOpen(files_, Asciiz("EGA640SC.001"), 3, 0);
    EXPECT_EQ(invalid.handle, 0);
    EXPECT_EQ(invalid.dosError, 12);
}

TEST_F(DosPrimitivesTest, SeekRecordPositionsAtTheUnsigned32BitProduct) {
    struct Case {
        std::uint16_t length;
        std::uint16_t number;
        std::uint64_t position;
    };
    // The position is (number - 1) × length, with number - 1 taken as a 16-bit unsigned value and
    // the product kept in 32 bits: record 481 of 640 gives 480 × 640 = 307200, record 0 becomes
    // 65535, and a length of 0 puts every record at 0.
    const Case cases[] = {
        {640, 1, 0},
        {640, 2, 640},
        {640, 481, 307'200},
        {800, 600, 479'200},
        {640, 0, 65'535ull * 640},             // record 0 wraps to 65536
        {65'535, 65'535, 65'534ull * 65'535},  // the largest product fits in 32 bits
        {0, 77, 0},
    };
    const DosStatus status = DosCreate(files_, Asciiz("SEEK.RAW"));
    ASSERT_NE(status.handle, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " x record " + std::to_string(c.number));
        DosSeekRecord(files_, status.handle, c.length, c.number);
        EXPECT_EQ(files_.Tell(status.handle), c.position);
    }
}

TEST_F(DosPrimitivesTest, RecordNReadsRowNMinusOneOfARaster) {
    constexpr std::size_t kWidth = 640;
    constexpr std::size_t kRows = 482;
    std::string raster(kWidth * kRows, '\0');
    // Each row holds one byte value, row % 251, so a row is told from its neighbours by its
    // contents alone.
    for (std::size_t row = 0; row < kRows; ++row) {
        std::fill_n(raster.begin() + static_cast<std::ptrdiff_t>(row * kWidth), kWidth,
                    static_cast<char>(row % 251));
    }
    WriteBytes("VGA640SC.002", raster);
    const DosStatus status = DosOpen(files_, Asciiz("VGA640SC.002"), 2, 0);
    ASSERT_EQ(status.dosError, 0);
    std::vector<std::uint8_t> row(kWidth);
    // Record 481 of 640 bytes starts at 480 × 640 = 307200, the start of the row filled with 480 %
    // 251 = 229.
    DosSeekRecord(files_, status.handle, kWidth, 481);
    DosReadBlock(files_, status.handle, kWidth, row.data());
    EXPECT_EQ(row, std::vector<std::uint8_t>(kWidth, 480 % 251));
}

TEST_F(DosPrimitivesTest, ShortReadLeavesTheRestOfTheBuffer) {
    std::string tail(100, '\0');
    std::iota(tail.begin(), tail.end(), 1);
    WriteBytes("RASTER", std::string(540, 'z') + tail);
    const DosStatus status = DosOpen(files_, Asciiz("RASTER"), 2, 0);
    std::vector<std::uint8_t> buf(640, 0xAA);
    // Record 2 of length 540 starts at byte 540, where only the 100-byte tail is left: the
    // 640-byte read fills buf[0..99] with 1..100 and must leave the rest alone.
    DosSeekRecord(files_, status.handle, 540, 2);
    DosReadBlock(files_, status.handle, 640, buf.data());
    for (std::size_t i = 0; i < 100; ++i) EXPECT_EQ(buf[i], i + 1) << i;
    for (std::size_t i = 100; i < 640; ++i) ASSERT_EQ(buf[i], 0xAA) << i;

    // At the end of the file nothing arrives at all.
    std::vector<std::uint8_t> untouched(640, 0x55);
    // The previous read left the position at the end of the file.
    DosReadBlock(files_, status.handle, 640, untouched.data());
    EXPECT_EQ(untouched, std::vector<std::uint8_t>(640, 0x55));
}

TEST_F(DosPrimitivesTest, AFailedWriteIsRaisedNotIgnored) {
    const DosStatus status = DosCreate(files_, Asciiz("MVGASCRN.RAW"));
    const std::vector<std::uint8_t> row(320, 7);
    DosWriteBlock(files_, status.handle, row.size(), row.data());
    // The next host write fails with ENOSPC, which the primitive raises as a FileError numbered
    // host::error::DiskFull.
    files_.InjectFault(host::FaultOp::Write, 1, ENOSPC);
    try {
        DosWriteBlock(files_, status.handle, row.size(), row.data());
        ADD_FAILURE() << "the write on a full disk passed";
    } catch (const host::FileError& e) {
        EXPECT_EQ(e.Number(), host::error::DiskFull);
    }
    DosClose(files_, status.handle);
    EXPECT_EQ(fs::file_size(dir_ + "MVGASCRN.RAW"), 320u);  // what was written stays
}

TEST_F(DosPrimitivesTest, CloseIgnoresHandlesThatAreNotOpen) {
    // Handle 0 is never a valid handle and 9 was never opened; closing either, or closing a handle
    // twice, does nothing.
    EXPECT_NO_THROW(DosClose(files_, 0));
    EXPECT_NO_THROW(DosClose(files_, 9));
    const DosStatus status = DosCreate(files_, Asciiz("a"));
    DosClose(files_, status.handle);
    EXPECT_NO_THROW(DosClose(files_, status.handle));
    EXPECT_EQ(files_.OpenHandleCount(), 0);
}

TEST(MoveBlock, CopiesExactlyCountBytes) {
    // iota on bytes wraps every 256 values, so each byte still differs from its neighbours; the
    // destination is 10 bytes longer to show that nothing past the count is written.
    std::vector<std::uint8_t> screen(64'000);
    std::iota(screen.begin(), screen.end(), 0);
    std::vector<std::uint8_t> saved(64'010, 0xCC);
    MoveBlock(screen.data(), saved.data(), screen.size());
    EXPECT_TRUE(std::equal(screen.begin(), screen.end(), saved.begin()));
    EXPECT_EQ(std::vector<std::uint8_t>(saved.begin() + 64'000, saved.end()),
              std::vector<std::uint8_t>(10, 0xCC));

    std::vector<std::uint8_t> untouched(16, 0x5A);
    // A count of zero copies nothing.
    MoveBlock(screen.data(), untouched.data(), 0);
    EXPECT_EQ(untouched, std::vector<std::uint8_t>(16, 0x5A));
}

}  // namespace
