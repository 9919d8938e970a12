// One decoder per file format, each behind the same call; DecodePicture picks by signature.
#pragma once
#include "picture_decoding.h"

namespace prepare {

DecodedPicture DecodePng(std::span<const std::uint8_t> file, const SizeWanted& wanted);
DecodedPicture DecodeJpeg(std::span<const std::uint8_t> file, const SizeWanted& wanted);
DecodedPicture DecodeGif(std::span<const std::uint8_t> file, const SizeWanted& wanted);
DecodedPicture DecodeBmp(std::span<const std::uint8_t> file, const SizeWanted& wanted);
DecodedPicture DecodeWebp(std::span<const std::uint8_t> file, const SizeWanted& wanted);

}  // namespace prepare
