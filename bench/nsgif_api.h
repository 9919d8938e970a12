// libnsgif's decoder as Debian's libvips (libvips.so.42, 8.14) exports it: the `nsgif_*`
// functions of NetSurf's libnsgif, without a header of their own in any Debian package. Only
// what the benchmark calls is declared here, as libnsgif 1.0 declares it; nsgif_create of the
// library copies seven pointers (56 bytes) of the bitmap table, which is this table. The
// benchmark opens the library at run time, so a machine without libvips still builds it.
#pragma once
#include <cstddef>
#include <cstdint>

namespace nsgif {

enum Error : int { Ok = 0 };  // nsgif_error: NSGIF_OK, then the failures

enum BitmapFormat : int { R8G8B8A8 = 0 };  // nsgif_bitmap_fmt_t: bytes R, G, B, A

struct Gif;  // nsgif_t

// nsgif_bitmap_cb_vt: the client's bitmaps. The last four may be null.
struct BitmapCallbacks {
    void* (*Create)(int width, int height);
    void (*Destroy)(void* bitmap);
    std::uint8_t* (*GetBuffer)(void* bitmap);
    void (*SetOpaque)(void* bitmap, bool opaque);
    bool (*TestOpaque)(void* bitmap);
    void (*Modified)(void* bitmap);
    std::uint32_t (*GetRowspan)(void* bitmap);
};
static_assert(sizeof(BitmapCallbacks) == 56, "nsgif_create copies 56 bytes of the table");

// The functions, by their names in the library.
struct Api {
    Error (*Create)(const BitmapCallbacks* callbacks, BitmapFormat format,
                    Gif** gif);                                               // nsgif_create
    void (*Destroy)(Gif* gif);                                                // nsgif_destroy
    Error (*DataScan)(Gif* gif, std::size_t size, const std::uint8_t* data);  // nsgif_data_scan
    Error (*FrameDecode)(Gif* gif, std::uint32_t frame, void** bitmap);       // nsgif_frame_decode
};

}  // namespace nsgif
