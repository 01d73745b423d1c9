// Folders of a Windows test's own: a fresh one under the temporary folder, and the removal of a
// whole tree.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>

namespace vistrane::test {

// Creates a new, empty folder named PREFIX-<process>-<n> in the temporary folder and returns its
// path, or an empty text when none could be made. Process ids repeat between Wine sessions, so
// the first name that is free is taken.
inline std::string MakeTestFolder(const char* prefix) {
    static int serial = 0;
    char temp[MAX_PATH];
    if (GetTempPathA(MAX_PATH, temp) == 0) return std::string();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string folder = std::string(temp) + prefix + "-" + std::to_string(GetCurrentProcessId()) +
                                   "-" + std::to_string(++serial);
        if (CreateDirectoryA(folder.c_str(), nullptr)) return folder;
    }
    return std::string();
}

// A new test folder (MakeTestFolder) made the current directory, holding the folders the overlay
// creates at its first frame: scripts\Vistrane\Tracks. Empty text when any step fails.
inline std::string EnterGameFolder(const char* prefix) {
    const std::string folder = MakeTestFolder(prefix);
    if (folder.empty() || !SetCurrentDirectoryA(folder.c_str())) return std::string();
    for (const char* made : {"scripts", "scripts\\Vistrane", "scripts\\Vistrane\\Tracks"}) {
        if (!CreateDirectoryA(made, nullptr)) return std::string();
    }
    return folder;
}

// Removes the folder with every file and folder in it.
inline void RemoveTree(const std::string& path) {
    WIN32_FIND_DATAA entry;
    const HANDLE search = FindFirstFileA((path + "\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = entry.cFileName;
            if (name == "." || name == "..") continue;
            const std::string child = path + "\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(child);
            else
                DeleteFileA(child.c_str());
        } while (FindNextFileA(search, &entry));
        FindClose(search);
    }
    RemoveDirectoryA(path.c_str());
}

} // namespace vistrane::test
