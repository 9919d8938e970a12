// Writes the seed corpora of the fuzz targets: small valid inputs of each kind, so the
// fuzzers start from files the program really reads.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/ega_palette.h"
#include "formats/memory_image.h"
#include "support/gif_fixture.h"

namespace fs = std::filesystem;

namespace {
void Write(const fs::path& dir, const std::string& name, const std::vector<unsigned char>& bytes) {
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}
std::vector<unsigned char> Text(const std::string& s) {
    return {s.begin(), s.end()};
}
std::vector<unsigned char> Concat(std::vector<unsigned char> a,
                                  const std::vector<unsigned char>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
std::vector<unsigned char> MemoryImage(const std::vector<unsigned char>& data) {
    return formats::EncodeMemoryImage(0, 0, data);
}
}  // namespace

int main(int argc, char** argv) {
    const fs::path root = argc > 1 ? argv[1] : "seeds";
    Write(root / "key_script_fuzz", "menu", Text(" Q{Enter}"));
    Write(root / "key_script_fuzz", "run",
          Text(" E{Enter}PIC{Enter}40{Enter}A{Enter}Y{idle 3}{Esc}y{F1}{{x"));
    const auto ega = formats::StandardEgaTable();
    Write(root / "memory_image_fuzz", "ega", MemoryImage({ega.begin(), ega.end()}));
    Write(root / "memory_image_fuzz", "palette", MemoryImage(std::vector<unsigned char>(777, 21)));

    // GIF files as giflib writes them: every colour count the import takes, plain and
    // interlaced, one with more colours than it takes, one with a local table and one whose
    // image is smaller than its screen.
    namespace ts = testing_support;
    const fs::path gifs = root / "gif_import_fuzz";
    for (int colours : {2, 4, 8, 16}) {
        for (bool interlaced : {false, true}) {
            Write(gifs, "c" + std::to_string(colours) + (interlaced ? "i" : "p"),
                  ts::EncodeGif(ts::MakePicture(24, 13, colours, interlaced, colours)));
        }
    }
    Write(gifs, "c32", ts::EncodeGif(ts::MakePicture(8, 8, 32)));
    ts::GifPicture local = ts::MakePicture(10, 6, 4);
    local.Image.LocalTable = ts::TestPalette(16);
    local.CommentsBeforeImage = {"a comment, with a comma"};
    Write(gifs, "local", ts::EncodeGif(local));
    ts::GifPicture inset = ts::MakePicture(12, 9, 16, true);
    inset.ScreenWidth = 40;
    inset.ScreenHeight = 30;
    inset.Image.Left = 3;
    inset.Image.Top = 2;
    Write(gifs, "inset", ts::EncodeGif(inset));
    // The decoder alone: five bytes choosing the code size, the image and the source's block
    // size, then a GIF's image data.
    for (const bool interlaced : {false, true}) {
        for (const int colours : {4, 16}) {
            const ts::GifPicture picture = ts::MakePicture(37, 21, colours, interlaced, 3);
            const std::vector<unsigned char> gif = ts::EncodeGif(picture);
            const std::size_t offset = ts::ImageDataOffset(gif);
            std::vector<unsigned char> seed = {
                gif[offset - 1], 36, static_cast<unsigned char>(interlaced ? 0x80 : 0), 20,
                static_cast<unsigned char>(colours == 4 ? 6 : 96)};
            seed.insert(seed.end(), gif.begin() + static_cast<std::ptrdiff_t>(offset), gif.end());
            Write(root / "lzw_decode_fuzz",
                  "c" + std::to_string(colours) + (interlaced ? "i" : "p"), seed);
        }
    }
    // Hand-made code streams: a full table going on without a clear code, odd sub-blocks.
    const ts::GifPicture wide = ts::MakePicture(64, 64, 16, false, 7);
    const int firstLengths[] = {1, 2, 254};
    Write(gifs, "noclear",
          ts::AssembleGif(wide, 4,
                          ts::SubBlocks(ts::PackCodes(ts::EncodeLzw(wide.Image.Pixels, 4,
                                                                    {.ClearWhenFull = false})),
                                        firstLengths)));

    // Work files as an import leaves them: flags, the lengths of TEMP.IMG and TEMP.DRV (0: the
    // scratch work disk), TEMP.IMG, TEMP.DRV, then TEMP.PLT.
    const fs::path work = root / "work_files_fuzz";
    auto workSet = [&](const std::string& name, int flags, const std::string& img,
                       const std::string& drv, const std::vector<unsigned char>& plt) {
        std::vector<unsigned char> bytes = {static_cast<unsigned char>(flags),
                                            static_cast<unsigned char>(img.size()),
                                            static_cast<unsigned char>(drv.size())};
        Write(work, name, Concat(Concat(Concat(bytes, Text(img)), Text(drv)), plt));
    };
    const auto palette = MemoryImage(std::vector<unsigned char>(777, 42));
    workSet("screen", 0, " 640 \r\n 480 \r\n", "", palette);
    workSet("inset", 0, " 160 \r\n 90 \r\n 100 \r\n 60 \r\n", "", palette);
    workSet("elsewhere", 0, " 320 \r\n 200 \r\n", "  /tmp/,x\r\n", palette);
    workSet("refused", 4, " 640 \r\n 480 \r\n", "", palette);
    workSet("incomplete", 2, " 640 \r\n 480 \r\n", "", palette);
    workSet("cut", 0, " 64 \r\n 40 \r\n", "",
            std::vector<unsigned char>(palette.begin(), palette.begin() + 300));
    return 0;
}
