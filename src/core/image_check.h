// Whether uploaded bytes are a picture the program accepts: a JPEG or PNG that decodes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace pennrix::core {

// Largest accepted width and height in pixels.
inline constexpr int MAX_IMAGE_SIDE = 10000;
// Largest accepted picture area: a 40-megapixel camera picture passes, while a forged header
// that claims 10000 × 10000 pixels (400 MB once decoded) is refused before any pixel memory is
// taken.
inline constexpr long long MAX_IMAGE_PIXELS = 40'000'000;
// Largest accepted file: a camera picture of 40 megapixels stays well below it, a file padded
// to hundreds of megabytes behind a small picture does not.
inline constexpr std::size_t MAX_IMAGE_BYTES = std::size_t{10} * 1024 * 1024;

// True for a JPEG or PNG (by its signature) that decodes completely; false for other formats,
// truncated or forged files, files above MAX_IMAGE_BYTES and pictures above MAX_IMAGE_SIDE or
// MAX_IMAGE_PIXELS. The size is
// read from the header first, so an oversized picture is never decoded.
bool is_accepted_image(std::string_view bytes);
// The same check for a file on disk (a spooled upload), read in pieces rather than whole.
bool is_accepted_image_file(const std::filesystem::path& path);

}  // namespace pennrix::core
