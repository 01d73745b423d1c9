#include "tracks/track_manager.h"

#include "common/load_order.h"

namespace vistrane {

TrackManager trackManager VISTRANE_LOAD_STEP(1);
std::int32_t trackNameCounter = 0;

CameraTrack* CurrentTrack() {
    const std::int32_t index = trackManager.currentTrack;
    if (index < 0 || index >= static_cast<std::int32_t>(trackManager.tracks.size())) return nullptr;
    return trackManager.tracks[static_cast<std::size_t>(index)].get();
}

void AddTrack() {
    auto track = std::make_unique<CameraTrack>();
    track->name = "Track " + std::to_string(trackNameCounter);
    track->manager = &trackManager;
    trackManager.tracks.push_back(std::move(track));
    ++trackNameCounter;
    trackManager.currentTrack = static_cast<std::int32_t>(trackManager.tracks.size()) - 1;
}

void ResetTrackManager() {
    trackManager.tracks.clear();
    trackManager.playing = false;
    trackManager.playbackCamera = PlaybackCamera{};
    trackManager.currentTrack = -1;
    trackManager.playingTrack = nullptr;
    trackNameCounter = 0;
    AddTrack();
}

namespace {

// The tool starts with one empty track, "Track 0", built while the library loads.
struct TrackManagerStart {
    TrackManagerStart() { ResetTrackManager(); }
} trackManagerStart VISTRANE_LOAD_STEP(1);

} // namespace

} // namespace vistrane
