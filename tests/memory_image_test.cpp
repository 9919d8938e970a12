/*
 * Checks the memory image loader and saver against real files in a temporary directory, all
 * through host::DosFiles, whose failures FileErrorOf turns into error numbers. A file is a
 * seven-byte header followed by the data. The fixture also reads and writes raw bytes directly, to
 * check the format on disk and to plant broken files, and most tests end by checking that no
 * handle stays open.
 */
#include "formats/memory_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/dos_files.h"
#include "support/file_error.h"
#include "support/scenario.h"

namespace {

namespace fs = std::filesystem;
using formats::LoadMemoryImage;
using formats::SaveMemoryImage;
using host::FaultOp;
using testing_support::FileErrorOf;

// The program's loader and saver on a fresh directory.
class MemoryImageTest : public ::testing::Test {
  protected:
    // Name gives the path the loader and saver open through DosFiles; WriteBytes and ReadBytes go
    // straight to the disk.
    std::string Name(const std::string& name) const { return dir_.Dir() + name; }
    void WriteBytes(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir_.Path() / name, std::ios::binary) << bytes;
    }
    std::string ReadBytes(const std::string& name) const {
        std::ifstream in(dir_.Path() / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    testing_support::TempDir dir_;
    host::DosFiles files_;
};

TEST_F(MemoryImageTest, RoundTrip) {
    std::vector<std::uint8_t> data(784);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i % 64);
    SaveMemoryImage(files_, Name("PIC.PLT"), 0x1234, 0xABCD, data);

    const std::string bytes = ReadBytes("PIC.PLT");
    // The tag 0xFD comes first, then segment, offset and length as little-endian words, so 784 =
    // 0x0310 is stored as 10 03.
    ASSERT_EQ(bytes.size(), 7 + data.size());
    const std::string header("\xFD\x34\x12\xCD\xAB\x10\x03", 7);
    EXPECT_EQ(bytes.substr(0, 7), header);

    std::vector<std::uint8_t> back(1000, 0xEE);
    // The lower-case name finds the upper-case file; the return is the header's length, and bytes
    // past 784 keep their 0xEE.
    EXPECT_EQ(LoadMemoryImage(files_, Name("pic.plt"), back), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin()));
    EXPECT_TRUE(std::all_of(back.begin() + 784, back.end(), [](auto b) { return b == 0xEE; }));
    EXPECT_EQ(files_.OpenHandleCount(), 0);
}

TEST_F(MemoryImageTest, EncoderAndHeaderDecoderAgree) {
    const std::vector<std::uint8_t> data{1, 2, 3};
    const auto bytes = formats::EncodeMemoryImage(0xA000, 0x0102, data);
    ASSERT_EQ(bytes.size(), formats::MemoryImageHeaderBytes + data.size());
    const auto header = formats::DecodeMemoryImageHeader(
        std::span<const std::uint8_t>(bytes).first<formats::MemoryImageHeaderBytes>());
    EXPECT_EQ(header.Tag, formats::MemoryImageTag);
    EXPECT_EQ(header.Segment, 0xA000);
    EXPECT_EQ(header.Offset, 0x0102);
    EXPECT_EQ(header.Length, 3);
    // 65536 does not fit the 16-bit length field.
    EXPECT_THROW(formats::EncodeMemoryImage(0, 0, std::vector<std::uint8_t>(65536)),
                 std::length_error);
}

TEST_F(MemoryImageTest, FormatErrors) {
    WriteBytes("wrongtag", std::string("\xFE\0\0\0\0\x01\0\x2A", 8));
    WriteBytes("shortheader", std::string("\xFD\0\0\0", 4));
    WriteBytes("empty", "");
    // This header promises 5 bytes, more than the 4-byte buffer holds.
    WriteBytes("toolong", std::string("\xFD\0\0\0\0\x05\0abcde", 12));
    std::vector<std::uint8_t> buf(4, 0x11);
    for (const char* name : {"wrongtag", "shortheader", "empty", "toolong"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(FileErrorOf([&] { LoadMemoryImage(files_, Name(name), buf); }),
                  host::error::BadFileNameOrNumber);
    }
    // A refused load leaves the buffer as it was.
    EXPECT_EQ(buf, std::vector<std::uint8_t>(4, 0x11));
    EXPECT_EQ(FileErrorOf([&] { LoadMemoryImage(files_, Name("absent"), buf); }), 53);
    EXPECT_EQ(files_.OpenHandleCount(), 0);
}

TEST_F(MemoryImageTest, CutShortFillsWhatIsThere) {
    WriteBytes("cut.bld", std::string("\xFD\0\xA0\0\0\x0A\0"
                                      "abc",
                                      10));
    std::string buf(12, '.');
    std::size_t received = 99;
    // The header claims 10 bytes but only 3 follow: the load returns 10, reports 3 received and
    // leaves the rest of the buffer alone; received starts at 99 so the test sees it set.
    const std::size_t n = LoadMemoryImage(
        files_, Name("cut.bld"),
        std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(buf.data()), buf.size()),
        &received);
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(received, 3u);
    EXPECT_EQ(buf, "abc.........");
}

TEST_F(MemoryImageTest, TooLargeForItsHeaderIsRefusedBeforeCreating) {
    std::vector<std::uint8_t> data(65536);
    // The size check comes before the create, so no file appears; 65535 is the largest length
    // accepted.
    EXPECT_EQ(FileErrorOf([&] { SaveMemoryImage(files_, Name("huge.bld"), 0, 0, data); }), 52);
    EXPECT_FALSE(fs::exists(dir_.Path() / "huge.bld"));
    data.resize(65535);
    SaveMemoryImage(files_, Name("max.bld"), 0, 0, data);
    EXPECT_EQ(fs::file_size(dir_.Path() / "max.bld"), 7u + 65535u);
}

TEST_F(MemoryImageTest, ANewFileGetsTheNameAsWritten) {
    fs::create_directory(dir_.Path() / "Out");
    // The existing directory Out is found though written in lower case, while the new file keeps
    // the case of PIC.BLD.
    SaveMemoryImage(files_, Name("out/PIC.BLD"), 0xA000, 0, std::vector<std::uint8_t>{1});
    EXPECT_TRUE(fs::exists(dir_.Path() / "Out" / "PIC.BLD"));
}

// The saver is one create and one write, the loader one open: a test's injected fault lands on
// them as it lands on any other file.
TEST_F(MemoryImageTest, InjectedFaultsCountOneOperationEach) {
    // The first create fails with EROFS, which the saver reports as error 70.
    files_.InjectFault(FaultOp::Create, 1, EROFS);
    EXPECT_EQ(FileErrorOf([&] {
                  SaveMemoryImage(files_, Name("x.plt"), 0, 0, std::vector<std::uint8_t>(3));
              }),
              70);

    // a.plt's single write is the first, so the fault falls on b.plt's only write, after its
    // create.
    files_.InjectFault(FaultOp::Write, 2, ENOSPC);
    SaveMemoryImage(files_, Name("a.plt"), 0, 0, std::vector<std::uint8_t>(3));
    EXPECT_EQ(FileErrorOf([&] {
                  SaveMemoryImage(files_, Name("b.plt"), 0, 0, std::vector<std::uint8_t>(3));
              }),
              host::error::DiskFull);
    EXPECT_EQ(ReadBytes("b.plt"), "");  // created, nothing written
    EXPECT_EQ(files_.OpenHandleCount(), 0);

    WriteBytes("EGA.PLT", std::string("\xFD\0\0\0\0\x01\0\x2A", 8));
    // FileExists does not count as an open, so the first load is open one, the second fails with
    // 57, and the third shows the fault acted once.
    files_.InjectFault(FaultOp::Open, 2, EIO);
    EXPECT_TRUE(files_.FileExists(Name("EGA.PLT")));  // a query, not an open for use
    std::vector<std::uint8_t> buf(4);
    EXPECT_EQ(LoadMemoryImage(files_, Name("EGA.PLT"), buf), 1u);
    EXPECT_EQ(FileErrorOf([&] { LoadMemoryImage(files_, Name("EGA.PLT"), buf); }), 57);
    EXPECT_EQ(LoadMemoryImage(files_, Name("EGA.PLT"), buf), 1u);
    EXPECT_EQ(buf[0], 0x2A);
    EXPECT_EQ(files_.OpenHandleCount(), 0);
}

}  // namespace
