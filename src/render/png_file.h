// PNG files of 8-bit RGB pictures, through stb_image_write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vistrane {

// rgb holds width * height * 3 bytes, rows top to bottom. Empty when the picture cannot be encoded.
std::vector<std::uint8_t> EncodePng(const std::uint8_t* rgb, std::int32_t width, std::int32_t height);

// Writes the PNG file at path whole or not at all: the bytes go to path + ".part", which is
// renamed to path once they are all written and closed; on any failure the part file is removed
// and the result is false.
bool WritePngFile(const std::string& path, const std::uint8_t* rgb, std::int32_t width, std::int32_t height);

} // namespace vistrane
