#include "colour_reduction.h"

#include <libimagequant.h>

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>

#include "ega_choice.h"

namespace prepare {

namespace {

using Attributes = std::unique_ptr<liq_attr, void (*)(liq_attr*)>;
using Image = std::unique_ptr<liq_image, void (*)(liq_image*)>;
using Result = std::unique_ptr<liq_result, void (*)(liq_result*)>;

void Check(liq_error error) {
    if (error == LIQ_OUT_OF_MEMORY) throw std::bad_alloc();
    if (error != LIQ_OK) {
        throw std::runtime_error("libimagequant failed (error " + std::to_string(error) + ")");
    }
}

Attributes MakeAttributes(int colours, int posterization) {
    Attributes attributes(liq_attr_create(), liq_attr_destroy);
    if (!attributes) throw std::bad_alloc();
    Check(liq_set_max_colors(attributes.get(), colours));
    Check(liq_set_min_posterization(attributes.get(), posterization));
    return attributes;
}

Image MakeImage(const liq_attr* attributes, const RgbaPicture& raster) {
    Image image(
        liq_image_create_rgba(attributes, raster.rgba.data(), raster.width, raster.height, 0),
        liq_image_destroy);
    if (!image) throw std::bad_alloc();
    return image;
}

constexpr liq_color Opaque(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return {r, g, b, 255};
}

Result QuantiseColours(liq_attr* attributes, liq_image* image) {
    liq_result* made = nullptr;
    Check(liq_image_quantize(image, attributes, &made));
    return Result(made, liq_result_destroy);
}

std::vector<liq_color> PaletteOf(liq_result* result) {
    const liq_palette* palette = liq_get_palette(result);
    return {palette->entries, palette->entries + palette->count};
}

// The picture mapped onto the colours of `result` with error diffusion at `dither`.
std::vector<std::uint8_t> Remap(liq_result* result, liq_image* image, float dither) {
    Check(liq_set_dithering_level(result, dither));
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(liq_image_get_width(image)) *
                                      static_cast<std::size_t>(liq_image_get_height(image)));
    Check(liq_write_remapped_image(result, image, indices.data(), indices.size()));
    return indices;
}

// Posterised to 6 bits, an 8-bit component is v6 * 4 + v6 / 16: its top six bits are v6.
tools::Rgb6 SixBit(const liq_color& c) {
    return {static_cast<std::uint8_t>(c.r >> 2), static_cast<std::uint8_t>(c.g >> 2),
            static_cast<std::uint8_t>(c.b >> 2)};
}

liq_color LiqColour(const EgaColour& colour) {
    return Opaque(colour.rgb8[0], colour.rgb8[1], colour.rgb8[2]);
}

// The EGA value whose 8-bit colour libimagequant handed back (it keeps fixed colours exact).
std::uint8_t EgaValueOf(const liq_color& c) {
    const auto& ega = EgaColours();
    for (std::size_t v = 0; v < ega.size(); ++v) {
        if (ega[v].rgb8 == std::array<std::uint8_t, 3>{c.r, c.g, c.b}) {
            return static_cast<std::uint8_t>(v);
        }
    }
    return NearestEgaValue(c.r, c.g, c.b);
}

}  // namespace

ReducedPicture ReduceToFreeColours(const RgbaPicture& raster, const ColourChoice& choice) {
    Attributes attributes = MakeAttributes(choice.colours, 2);
    Image image = MakeImage(attributes.get(), raster);
    if (choice.keepBlack) Check(liq_image_add_fixed_color(image.get(), Opaque(0, 0, 0)));
    Result result = QuantiseColours(attributes.get(), image.get());
    ReducedPicture reduced{
        raster.width, raster.height, Remap(result.get(), image.get(), choice.dither), {}};
    // Read after the mapping, which may still have moved the colours it could.
    for (const liq_color& c : PaletteOf(result.get())) reduced.palette.push_back(SixBit(c));
    return reduced;
}

EgaReducedPicture ReduceToEgaColours(const RgbaPicture& raster, const ColourChoice& choice) {
    // First the colours the picture wants, each moved to its nearest EGA colour; then more EGA
    // colours where two wanted the same one.
    std::vector<std::uint8_t> wanted;
    {
        Attributes attributes = MakeAttributes(choice.colours, 0);
        Image image = MakeImage(attributes.get(), raster);
        if (choice.keepBlack) Check(liq_image_add_fixed_color(image.get(), Opaque(0, 0, 0)));
        Result result = QuantiseColours(attributes.get(), image.get());
        for (const liq_color& c : PaletteOf(result.get())) {
            wanted.push_back(NearestEgaValue(c.r, c.g, c.b));
        }
    }
    std::vector<std::uint8_t> values = ChooseEgaValues(raster, wanted, choice.colours);
    // libimagequant wants two colours at least: a picture of one colour gets black or white.
    if (values.size() < 2) values.push_back(values.front() == 0 ? 63 : 0);
    // Then the picture mapped onto exactly those: every colour fixed, none left to choose.
    Attributes attributes = MakeAttributes(static_cast<int>(values.size()), 0);
    Image image = MakeImage(attributes.get(), raster);
    for (const std::uint8_t value : values) {
        Check(liq_image_add_fixed_color(image.get(), LiqColour(EgaColours()[value])));
    }
    Result result = QuantiseColours(attributes.get(), image.get());
    EgaReducedPicture reduced{
        {raster.width, raster.height, Remap(result.get(), image.get(), choice.dither), {}}, {}};
    for (const liq_color& c : PaletteOf(result.get())) {
        const std::uint8_t value = EgaValueOf(c);
        reduced.egaValues.push_back(value);
        reduced.picture.palette.push_back(EgaColours()[value].rgb6);
    }
    return reduced;
}

}  // namespace prepare
