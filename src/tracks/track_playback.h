// Playback of the current camera track as a Catmull-Rom camera move that also drives the game speed.
#pragma once

#include "common/math.h"
#include "tracks/track_manager.h"

namespace vistrane {

struct TrackSample {
    Vec3 position;
    Quat orientation;
    float fov;
    float speed;
};

void PlayTrack();
void StopTrack();
// One frame of playback: advances the clock by the host frame time and updates the playback
// camera and the host game speed. Allocates nothing.
void AdvancePlayback();
TrackSample SampleTrack(CameraTrack& track);
// The same with the clock set to `time` instead of advanced by the host frame time (renders set
// it from the frame number); the sample is returned as well. The clock only moves forward.
TrackSample AdvancePlaybackTo(float time);
TrackSample SampleTrackAt(CameraTrack& track, float time);

} // namespace vistrane
