// A minimal PNG writer: 8-bit RGB, no filtering, zlib stream of stored (uncompressed) blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vistrane {

// rgb holds width * height * 3 bytes, rows top to bottom.
std::vector<std::uint8_t> EncodePng(const std::uint8_t* rgb, int width, int height);
bool WritePng(const std::string& path, const std::uint8_t* rgb, int width, int height);

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0);
std::uint32_t Adler32(const std::uint8_t* data, std::size_t size);

} // namespace vistrane
