#include "tracks/track_files.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "tracks/track_file_format.h"
#include "tracks/track_manager.h"

#ifndef _WIN32
#include <dirent.h>
#endif

namespace vistrane {

#ifdef _WIN32
std::string trackFolder = "scripts\\Vistrane\\Tracks";
#else
std::string trackFolder = "scripts/Vistrane/Tracks";
#endif

TrackPopupState trackPopups;
char (&trackFileName)[64] = trackPopups.fileName;
std::vector<std::string>& trackFileList = trackPopups.fileList;
std::int32_t& selectedFile = trackPopups.selectedFile;
const char*& trackMessage = trackPopups.message;

namespace {

std::string TrackFilePath(const std::string& fileName) {
#ifdef _WIN32
    const char separator = '\\';
#else
    const char separator = '/';
#endif
    std::string path = trackFolder;
    path += separator;
    path += fileName;
    return path;
}

} // namespace

bool SaveTrackFile(const char* name) {
    const CameraTrack* track = CurrentTrack();
    if (!track || !name) return false;

    const std::vector<std::uint8_t> bytes = TrackFileBytes(track->mode, track->nodes);

    std::FILE* file = std::fopen(TrackFilePath(std::string(name) + ".bin").c_str(), "wb");
    if (!file) return false;
    // A short write (a full disk, a lost share) is a failed save, not a saved track.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

bool LoadTrackFile(std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(trackPopups.fileList.size())) return false;
    const std::string& fileName = trackPopups.fileList[static_cast<std::size_t>(index)];

    auto track = std::make_unique<CameraTrack>();
    track->name = fileName;
    track->manager = &trackManager;
    TrackFileHeader header;
    if (ReadTrackFile(TrackFilePath(fileName).c_str(), header, track->nodes) != TrackFileFault::None)
        return false;
    track->mode = header.mode;

    trackManager.tracks.push_back(std::move(track));
    trackManager.currentTrack = static_cast<std::int32_t>(trackManager.tracks.size()) - 1;
    return true;
}

#ifndef _WIN32
void ListTrackFiles() {
    trackPopups.fileList.clear();
    DIR* folder = opendir(trackFolder.c_str());
    if (!folder) return;
    while (const dirent* entry = readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        trackPopups.fileList.emplace_back(entry->d_name);
    }
    closedir(folder);
}
#endif

void ResetTrackFiles() {
    trackPopups = TrackPopupState{};
}

} // namespace vistrane
