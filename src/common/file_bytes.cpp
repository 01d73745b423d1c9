#include "common/file_bytes.h"

#include <cstdio>

namespace vistrane {

bool ReadFileBytes(const char* path, std::string& content) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, count);
    std::fclose(file);
    return true;
}

} // namespace vistrane
