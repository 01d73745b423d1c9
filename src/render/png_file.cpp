#include "render/png_file.h"

#include <cstdio>
#include <cstdlib>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include "stb_image_write.h"

namespace vistrane {

std::vector<std::uint8_t> EncodePng(const std::uint8_t* rgb, std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0 || width > 0x7FFFFFFF / 3) return {};
    int length = 0;
    unsigned char* png = stbi_write_png_to_mem(rgb, width * 3, width, height, 3, &length);
    if (png == nullptr) return {};
    std::vector<std::uint8_t> bytes(png, png + length);
    STBIW_FREE(png);
    return bytes;
}

bool WritePngFile(const std::string& path, const std::uint8_t* rgb, std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0 || width > 0x7FFFFFFF / 3) return false;
    int length = 0;
    unsigned char* png = stbi_write_png_to_mem(rgb, width * 3, width, height, 3, &length);
    if (png == nullptr) return false;
    const std::string part = path + ".part";
    bool written = false;
    if (std::FILE* file = std::fopen(part.c_str(), "wb")) {
        written =
            std::fwrite(png, 1, static_cast<std::size_t>(length), file) == static_cast<std::size_t>(length);
        written = std::fclose(file) == 0 && written;
    }
    STBIW_FREE(png);
    if (written && std::rename(part.c_str(), path.c_str()) == 0) return true;
    std::remove(part.c_str());
    return false;
}

} // namespace vistrane
