// GIF of either version through giflib: the first image, laid on its logical screen, with the
// transparency its graphic control block gives it. An animated GIF gives its first frame.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "format_decoders.h"
#include "prepare_error.h"

namespace prepare {

namespace {

struct MemoryReader {
    std::span<const std::uint8_t> file;
    std::size_t at = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* into, int length) {
    auto* reader = static_cast<MemoryReader*>(gif->UserData);
    const std::size_t count =
        std::min(static_cast<std::size_t>(length), reader->file.size() - reader->at);
    std::memcpy(into, reader->file.data() + reader->at, count);
    reader->at += count;
    return static_cast<int>(count);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

// giflib's error as a reason; running out of bytes is a file cut short.
PrepareError GifError(int error) {
    if (error == D_GIF_ERR_READ_FAILED || error == D_GIF_ERR_EOF_TOO_SOON) {
        return InputError("truncated GIF (the file ends inside the picture)");
    }
    const char* text = GifErrorString(error);
    return InputError(std::string("damaged GIF: ") + (text ? text : "giflib failed"));
}

// Passes over an extension block; the transparent index of a graphic control block that
// comes before the first image is kept.
void ReadExtension(GifFileType* gif, bool beforeFirstImage, int& transparent) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) throw GifError(gif->Error);
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4 && beforeFirstImage) {
        GraphicsControlBlock control{};
        DGifExtensionToGCB(block[0], block + 1, &control);
        transparent = control.TransparentColor;
    }
    while (block) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) throw GifError(gif->Error);
    }
}

// The image whose descriptor was just read, drawn into `canvas` (pixels off the screen are
// dropped, indices beyond the colour table are black).
void DrawImage(GifFileType* gif, int transparent, RgbaPicture& canvas) {
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map) throw InputError("damaged GIF: it has no colour table");
    CheckDeclaredSize(static_cast<std::uint64_t>(std::max(desc.Width, 0)),
                      static_cast<std::uint64_t>(std::max(desc.Height, 0)));
    std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
    static constexpr int Starts[] = {0, 4, 2, 1};
    static constexpr int Steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < (desc.Interlace ? 4 : 1); ++pass) {
        const int start = desc.Interlace ? Starts[pass] : 0;
        const int step = desc.Interlace ? Steps[pass] : 1;
        for (int row = start; row < desc.Height; row += step) {
            if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) throw GifError(gif->Error);
            const int y = desc.Top + row;
            if (y < 0 || y >= canvas.height) continue;
            for (int column = 0; column < desc.Width; ++column) {
                const int x = desc.Left + column;
                const int index = line[static_cast<std::size_t>(column)];
                if (x < 0 || x >= canvas.width || index == transparent) continue;
                std::uint8_t* to = canvas.Row(y) + static_cast<std::size_t>(x) * 4;
                if (index < map->ColorCount) {
                    to[0] = map->Colors[index].Red;
                    to[1] = map->Colors[index].Green;
                    to[2] = map->Colors[index].Blue;
                } else {
                    to[0] = to[1] = to[2] = 0;
                }
                to[3] = 255;
            }
        }
    }
}

}  // namespace

DecodedPicture DecodeGif(std::span<const std::uint8_t> file, const SizeWanted&) {
    MemoryReader reader{file};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, ReadFromMemory, &error));
    if (!gif) throw GifError(error);
    CheckDeclaredSize(static_cast<std::uint64_t>(std::max(gif->SWidth, 0)),
                      static_cast<std::uint64_t>(std::max(gif->SHeight, 0)));
    DecodedPicture decoded;
    decoded.picture = RgbaPicture(gif->SWidth, gif->SHeight);  // transparent until drawn
    decoded.seen = decoded.picture.Size();

    int transparent = NO_TRANSPARENT_COLOR;
    bool drawn = false;
    bool animated = false;
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    while (!animated && record != TERMINATE_RECORD_TYPE) {
        // After the first image only the question whether another follows is left: a file
        // cut short there still has its picture.
        try {
            if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) throw GifError(gif->Error);
            if (record == EXTENSION_RECORD_TYPE) {
                ReadExtension(gif.get(), !drawn, transparent);
            } else if (record == IMAGE_DESC_RECORD_TYPE && drawn) {
                animated = true;
            } else if (record == IMAGE_DESC_RECORD_TYPE) {
                if (DGifGetImageDesc(gif.get()) == GIF_ERROR) throw GifError(gif->Error);
                DrawImage(gif.get(), transparent, decoded.picture);
                drawn = true;
            }
        } catch (const PrepareError&) {
            if (!drawn) throw;
            break;
        }
    }
    if (!drawn) throw InputError("damaged GIF: it holds no image");
    if (animated) decoded.notes.push_back("an animated GIF: its first frame is used");
    NoteTransparency(decoded);
    return decoded;
}

}  // namespace prepare
