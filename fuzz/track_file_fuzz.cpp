// Track files are outside input: the user may put any file into the Tracks folder. Whatever the
// bytes, loading either refuses the file and adds no track, or adds exactly the nodes the file
// holds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "tracks/track_files.h"
#include "tracks/track_manager.h"

namespace {

std::string FuzzFolder() {
    static std::string folder = [] {
        char pattern[] = "/tmp/vistrane-track-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) std::abort();
        return std::string(made);
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vistrane;
    trackFolder = FuzzFolder();
    const std::string path = trackFolder + "/input.bin";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);

    ResetTrackManager();
    trackPopups.fileList = {"input.bin"};
    const std::size_t tracksBefore = trackManager.tracks.size();
    const bool loaded = LoadTrackFile(0);
    if (!loaded) {
        if (trackManager.tracks.size() != tracksBefore) std::abort();
        return 0;
    }
    if (trackManager.tracks.size() != tracksBefore + 1) std::abort();
    const CameraTrack* track = CurrentTrack();
    if (!track || size < 8) std::abort();
    // A loaded track never holds more nodes than the file has whole records for.
    if (track->nodes.size() > (size - 8) / 48) std::abort();
    if (track->mode < -1 || track->mode > 2) std::abort();
    return 0;
}
