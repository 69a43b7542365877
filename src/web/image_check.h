// Whether uploaded bytes are a picture the program accepts: a JPEG or PNG that decodes.
#pragma once

#include <string_view>

namespace pennrix::web {

// Largest accepted width and height in pixels; bigger files are refused before decoding.
inline constexpr int MAX_IMAGE_SIDE = 10000;

// True for a JPEG or PNG (by its signature) that decodes completely; false for other formats,
// truncated or forged files and pictures larger than MAX_IMAGE_SIDE.
bool is_accepted_image(std::string_view bytes);

}  // namespace pennrix::web
