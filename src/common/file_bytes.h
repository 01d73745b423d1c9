// Whole-file reads for the tool's small text files.
#pragma once

#include <string>

namespace vistrane {

// Appends the file's bytes to content, unchanged; false when it cannot be opened.
bool ReadFileBytes(const char* path, std::string& content);

} // namespace vistrane
