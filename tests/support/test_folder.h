// Folders of a native test's own, as tests/wine/test_folder.h makes them for the Windows tests: a
// fresh one under the temporary folder, and the removal of a whole tree.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace vistrane::test {

// Creates a new, empty folder named PREFIX-<process>-<n> in the temporary folder and returns its
// path, or an empty text when none could be made. A name left over from an earlier run is
// skipped, so the folder always starts empty.
inline std::string MakeTestFolder(const char* prefix) {
    static int serial = 0;
    std::error_code error;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    if (error) return std::string();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::filesystem::path folder =
            temp / (std::string(prefix) + "-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        if (std::filesystem::create_directory(folder, error)) return folder.string();
    }
    return std::string();
}

// The names of the entries of a folder, sorted.
inline std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Removes the folder with every file and folder in it.
inline void RemoveTree(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

} // namespace vistrane::test
