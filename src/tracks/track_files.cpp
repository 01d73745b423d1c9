#include "tracks/track_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "common/atomic_file.h"
#include "common/little_endian.h"
#include "common/platform.h"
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

namespace {

constexpr std::size_t headerSize = 8;
constexpr std::size_t recordSize = 48;

#ifdef _WIN32
constexpr char separator = '\\';
#else
constexpr char separator = '/';
#endif

void PutInt32(std::uint8_t* out, std::int32_t value) {
    PutUint32(out, static_cast<std::uint32_t>(value));
}

std::int32_t GetInt32(const std::uint8_t* in) {
    const std::uint32_t bits = GetUint32(in);
    std::int32_t value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Floats travel as their bit patterns (never through arithmetic registers), so every value,
// not-a-number payloads included, comes back exactly as it was saved.
void PutFloat(std::uint8_t* out, const float& value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    PutUint32(out, bits);
}

void GetFloat(const std::uint8_t* in, float& value) {
    const std::uint32_t bits = GetUint32(in);
    std::memcpy(&value, &bits, sizeof value);
}

void WriteRecord(std::uint8_t* out, const TrackNode& node) {
    PutInt32(out + 0, node.number);
    PutFloat(out + 4, node.position.x);
    PutFloat(out + 8, node.position.y);
    PutFloat(out + 12, node.position.z);
    PutFloat(out + 16, node.orientation.x);
    PutFloat(out + 20, node.orientation.y);
    PutFloat(out + 24, node.orientation.z);
    PutFloat(out + 28, node.orientation.w);
    PutFloat(out + 32, node.fov);
    PutFloat(out + 36, node.time);
    PutFloat(out + 40, node.speed);
    PutUint32(out + 44, 0); // padding
}

void ReadRecord(const std::uint8_t* in, TrackNode& node) {
    node.number = GetInt32(in + 0);
    GetFloat(in + 4, node.position.x);
    GetFloat(in + 8, node.position.y);
    GetFloat(in + 12, node.position.z);
    GetFloat(in + 16, node.orientation.x);
    GetFloat(in + 20, node.orientation.y);
    GetFloat(in + 24, node.orientation.z);
    GetFloat(in + 28, node.orientation.w);
    GetFloat(in + 32, node.fov);
    GetFloat(in + 36, node.time);
    GetFloat(in + 40, node.speed);
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The number of bytes in the file, or -1 when it cannot be told; leaves the position at 0.
long FileSize(std::FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(file);
    if (std::fseek(file, 0, SEEK_SET) != 0) return -1;
    return size;
}

// Keeps the file that a save is about to replace as Backup/<file name>, replacing an older
// backup of that name. True when there is nothing to keep or it was kept.
bool BackUpTrackFile(const std::string& fileName) {
    std::vector<std::uint8_t> old;
    bool missing = false;
    if (!ReadWholeFile(TrackFilePath(fileName), old, &missing)) return missing;
    const std::string folder = TrackFilePath(trackBackupFolderName);
    if (!platform.makeFolder(folder.c_str())) return false;
    // A name that reaches into a subfolder of the Tracks folder keeps its backup beside the others.
    std::string backupName = fileName;
    std::replace(backupName.begin(), backupName.end(), '/', '_');
    std::replace(backupName.begin(), backupName.end(), '\\', '_');
    return WriteFileAtomically(folder + separator + backupName, old.data(), old.size());
}

} // namespace

const char trackBackupFolderName[] = "Backup";

std::string TrackFilePath(const std::string& fileName) {
    std::string path = trackFolder;
    path += separator;
    path += fileName;
    return path;
}

std::vector<std::uint8_t> TrackFileBytes(const CameraTrack& track) {
    const std::size_t count = track.nodes.size();
    std::vector<std::uint8_t> bytes(headerSize + recordSize * count, 0);
    PutInt32(&bytes[0], static_cast<std::int32_t>(count));
    PutInt32(&bytes[4], track.mode);
    for (std::size_t i = 0; i < count; ++i) WriteRecord(&bytes[headerSize + recordSize * i], track.nodes[i]);
    return bytes;
}

bool SaveTrackFile(const char* name) {
    const CameraTrack* track = CurrentTrack();
    if (!track || !name) return false;
    const std::vector<std::uint8_t> bytes = TrackFileBytes(*track);
    const std::string fileName = std::string(name) + ".bin";

    // The new file is written whole and flushed before anything else changes; a short write (a
    // full disk, a lost share) is a failed save that leaves the folder as it was.
    TempFile temp;
    if (!WriteTempFile(TrackFilePath(fileName), bytes.data(), bytes.size(), temp)) return false;
    if (!BackUpTrackFile(fileName)) {
        DiscardTempFile(temp);
        return false;
    }
    return ReplaceWithTempFile(temp);
}

bool LoadTrackFile(std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(trackPopups.fileList.size())) return false;
    const std::string& fileName = trackPopups.fileList[static_cast<std::size_t>(index)];

    File file(std::fopen(TrackFilePath(fileName).c_str(), "rb"));
    if (!file) return false;
    // A folder opens on some platforms but reads nothing, and fails here like a short file.
    const long size = FileSize(file.get());
    std::uint8_t header[headerSize];
    if (size < static_cast<long>(headerSize) || std::fread(header, 1, headerSize, file.get()) != headerSize)
        return false;
    const std::int32_t count = GetInt32(header);
    const std::int32_t mode = GetInt32(header + 4);
    if (count < 0 || mode < -1 || mode > 2) return false;
    // Every promised record must be in the file before anything is sized by the count.
    const auto available = static_cast<unsigned long>(size - static_cast<long>(headerSize)) / recordSize;
    if (static_cast<unsigned long>(count) > available) return false;
    // A count that the file backs may still be more than a node list can hold in a 32-bit process
    // (a 1.3 GB file already is); reserving it would throw std::length_error.
    if (static_cast<std::size_t>(count) > TrackNodes().max_size()) return false;

    auto track = std::make_unique<CameraTrack>();
    track->name = fileName;
    track->manager = &trackManager;
    track->mode = mode;
    // The records are read a block at a time: one read per record would cost more than the
    // decoding itself on long tracks.
    constexpr std::size_t recordsPerBlock = 1024;
    std::vector<std::uint8_t> block;
    try {
        block.resize(recordSize * std::min<std::size_t>(recordsPerBlock, static_cast<std::size_t>(count)));
        track->nodes.reserve(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        // A huge file with a count that matches its size: the host's 32-bit address space cannot
        // hold the track. The file is refused like any other that cannot be loaded.
        return false;
    }
    for (std::size_t first = 0; first < static_cast<std::size_t>(count); first += recordsPerBlock) {
        const std::size_t records = std::min(recordsPerBlock, static_cast<std::size_t>(count) - first);
        if (std::fread(block.data(), 1, records * recordSize, file.get()) != records * recordSize)
            return false;
        // Each node is built once, in place (a value-initialised array would be written twice).
        for (std::size_t i = 0; i < records; ++i)
            ReadRecord(block.data() + i * recordSize, track->nodes.emplace_back());
    }
    file.reset();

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
