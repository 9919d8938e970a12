// prepare_photo FILE.jpg [WIDTH HEIGHT]: a photo-sized JPEG (default 4000x3000, 12 megapixels)
// for timing huewarp-prepare: the samples' landscape drawn at that size, with a fine grain
// of noise as a camera's sensor leaves it, at JPEG quality 90 (as a phone saves).
#include <cstdio>
// (kept apart: jpeglib.h wants <cstdio> first)
#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "scenes.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fputs("usage: prepare_photo FILE.jpg [WIDTH HEIGHT]\n", stderr);
        return 2;
    }
    const int width = argc == 4 ? std::atoi(argv[2]) : 4000;
    const int height = argc == 4 ? std::atoi(argv[3]) : 3000;
    const samples::FloatImage scene = samples::DrawLandscape(width, height);
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::mt19937 random(12345);  // the same grain every time
    std::normal_distribution<float> grain(0.0f, 3.0f);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const samples::Colour& c = scene.At(x, y);
            for (int k = 0; k < 3; ++k) {
                const float v = c[static_cast<std::size_t>(k)] * 255.0f + grain(random);
                row[static_cast<std::size_t>(x) * 3 + static_cast<std::size_t>(k)] =
                    static_cast<std::uint8_t>(v < 0     ? 0
                                              : v > 255 ? 255
                                                        : v + 0.5f);
            }
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(out) == 0 ? 0 : 1;
}
