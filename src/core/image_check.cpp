#include "core/image_check.h"

#include <cstdio>
#include <memory>

#include <stb_image.h>

namespace pennrix::core {

namespace {

bool has_image_signature(std::string_view bytes) {
    static constexpr std::string_view JPEG = "\xFF\xD8\xFF";
    static constexpr std::string_view PNG = "\x89PNG\r\n\x1A\n";
    return bytes.starts_with(JPEG) || bytes.starts_with(PNG);
}

bool acceptable_size(int width, int height) {
    if (width <= 0 || height <= 0 || width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE)
        return false;
    return static_cast<long long>(width) * height <= MAX_IMAGE_PIXELS;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

bool is_accepted_image(std::string_view bytes) {
    if (!has_image_signature(bytes) || bytes.size() > MAX_IMAGE_BYTES) {
        return false;
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int width = 0;
    int height = 0;
    int channels = 0;
    if (stbi_info_from_memory(data, length, &width, &height, &channels) == 0)
        return false;
    if (!acceptable_size(width, height))
        return false;
    // Only a full decode finds a file that is cut off or broken after its header.
    stbi_uc* pixels = stbi_load_from_memory(data, length, &width, &height, &channels, 0);
    if (pixels == nullptr)
        return false;
    stbi_image_free(pixels);
    return true;
}

bool is_accepted_image_file(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > MAX_IMAGE_BYTES)
        return false;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return false;
    char head[8] = {};
    const std::size_t read = std::fread(head, 1, sizeof head, file.get());
    if (!has_image_signature(std::string_view(head, read)) ||
        std::fseek(file.get(), 0, SEEK_SET) != 0)
        return false;
    int width = 0;
    int height = 0;
    int channels = 0;
    // stbi_info_from_file rewinds to where it started, so the decode below reads from the top.
    if (stbi_info_from_file(file.get(), &width, &height, &channels) == 0)
        return false;
    if (!acceptable_size(width, height))
        return false;
    stbi_uc* pixels = stbi_load_from_file(file.get(), &width, &height, &channels, 0);
    if (pixels == nullptr)
        return false;
    stbi_image_free(pixels);
    return true;
}

}  // namespace pennrix::core
