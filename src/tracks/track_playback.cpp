#include "tracks/track_playback.h"

#include "camera/free_camera.h"
#include "common/tool_state.h"
#include "host/host_game.h"

namespace vistrane {

namespace {

void EndPlayback() {
    trackManager.playing = false;
    trackManager.playingTrack = nullptr;
}

// The clock has passed the last node: the camera rests on it and the game speed follows its rule.
TrackSample EndStep(CameraTrack& track) {
    const TrackNode& last = track.nodes.back();
    TrackSample sample;
    sample.position = last.position;
    sample.orientation = last.orientation;
    sample.fov = last.fov;
    if (last.speed == 0.0f) {
        // Also true for -0: the game stays frozen after the track, with the override still on.
        sample.speed = last.speed;
    } else {
        // Any other speed, not-a-number included: the game runs on at normal speed.
        toolState.gameSpeedOverride = false;
        HostWrite<float>(HostGame::hostGameSpeed, 1.0f);
        sample.speed = 1.0f;
    }
    EndPlayback();
    ApplyPose({last.position, last.orientation, last.fov});
    return sample;
}

// The uniform Catmull-Rom spline through p0..p3 at t, in double precision, for the field of view
// and the game speed.
float SplineDouble(float p0f, float p1f, float p2f, float p3f, float tf) {
    const double p0 = p0f, p1 = p1f, p2 = p2f, p3 = p3f, t = tf;
    const double t2 = t * t;
    const double value = (1.5 * p1 - 0.5 * p0 - 1.5 * p2 + 0.5 * p3) * t * t2 +
                         (p0 - 2.5 * p1 + 2.0 * p2 - 0.5 * p3) * t2 + (0.5 * p2 - 0.5 * p0) * t + p1;
    return static_cast<float>(value);
}

} // namespace

void PlayTrack() {
    if (trackManager.tracks.empty()) return;
    CameraTrack* track = CurrentTrack();
    if (!track) return;
    auto& nodes = track->nodes;
    const std::size_t n = nodes.size();
    if (n >= 1) {
        nodes[0].start = 0.0f;
        float sum = 0.0f;
        for (std::size_t i = 1; i < n; ++i) {
            sum = sum + nodes[i].time;
            nodes[i].start = sum;
        }
    }
    track->elapsed = 0.0f;
    track->segment = 0;
    if (n < 2) return;

    toolState.gameSpeedOverride = true;
    // A track whose mode was never set (or is not a mode at all) plays as a free camera.
    const std::int32_t mode = track->mode;
    freeCamera.mode = (mode >= 0 && mode <= 2) ? static_cast<CameraMode>(mode) : CameraMode::Free;
    toolState.cameraEnabled = true;
    trackManager.playingTrack = track;
    trackManager.playing = true;
}

void StopTrack() {
    // Before the first played frame since load the playback camera holds no pose (all zero); the
    // free camera then stays where it is.
    if (trackManager.playing && trackManager.playbackCameraSet) {
        const PlaybackCamera& camera = trackManager.playbackCamera;
        ApplyPose({camera.position, camera.orientation, camera.fov});
    }
    EndPlayback();
}

namespace {

// One frame of playback with the clock set to `time`: the sample goes to the playback camera and
// the host game speed. False, with nothing sampled, when nothing plays (any more).
bool PlayTo(float time, TrackSample& sample) {
    CameraTrack* track = trackManager.playingTrack;
    if (!trackManager.playing || !track) return false;
    if (track->nodes.size() < 2) {
        // The track lost its nodes while playing; there is nothing left to play.
        EndPlayback();
        return false;
    }
    sample = SampleTrackAt(*track, time);
    PlaybackCamera& camera = trackManager.playbackCamera;
    camera.orientation = sample.orientation;
    camera.position = sample.position;
    camera.transform = TransformFromPose(camera.orientation, camera.position);
    camera.fov = sample.fov;
    trackManager.playbackCameraSet = true;
    HostWrite<float>(HostGame::hostGameSpeed, sample.speed);
    return true;
}

} // namespace

void AdvancePlayback() {
    CameraTrack* track = trackManager.playingTrack;
    if (!trackManager.playing || !track) return;
    TrackSample sample;
    PlayTo(track->elapsed + HostRead<float>(HostGame::hostFrameTime), sample);
}

TrackSample AdvancePlaybackTo(float time) {
    TrackSample sample;
    if (!PlayTo(time, sample)) {
        const PlaybackCamera& played = trackManager.playbackCamera;
        sample = {played.position, played.orientation, played.fov, HostRead<float>(HostGame::hostGameSpeed)};
    }
    return sample;
}

TrackSample SampleTrack(CameraTrack& track) {
    return SampleTrackAt(track, track.elapsed + HostRead<float>(HostGame::hostFrameTime));
}

TrackSample SampleTrackAt(CameraTrack& track, float time) {
    const auto n = static_cast<std::int32_t>(track.nodes.size());
    const TrackNode* nodes = track.nodes.data();
    track.elapsed = time;
    if (n < 2) {
        // Nothing to interpolate: a single node is reached at once; without nodes the played pose stays.
        if (n == 1) return EndStep(track);
        const PlaybackCamera& camera = trackManager.playbackCamera;
        EndPlayback();
        return {camera.position, camera.orientation, camera.fov, HostRead<float>(HostGame::hostGameSpeed)};
    }

    std::int32_t s = track.segment;
    if (s < 0 || s > n - 2) return EndStep(track);
    // The search resumes from the previous frame's segment and moves forward only; a clock equal to a
    // node's start still belongs to the segment that ends at that node.
    while (track.elapsed > nodes[s + 1].start) {
        if (s + 1 >= n - 1) return EndStep(track);
        ++s;
        track.segment = s;
    }

    const TrackNode& p0 = nodes[s > 0 ? s - 1 : s];
    const TrackNode& p1 = nodes[s];
    const TrackNode& p2 = nodes[s + 1];
    const TrackNode& p3 = nodes[s + 2 <= n - 1 ? s + 2 : s + 1];

    const float t = (track.elapsed - p1.start) / (p2.start - p1.start);
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float w0 = 0.5f * (-t3 + 2.0f * t2 - t);
    const float w1 = 0.5f * (3.0f * t3 - 5.0f * t2 + 2.0f);
    const float w2 = 0.5f * (-3.0f * t3 + 4.0f * t2 + t);
    const float w3 = 0.5f * (t3 - t2);

    TrackSample sample;
    sample.position.x = w0 * p0.position.x + w1 * p1.position.x + w2 * p2.position.x + w3 * p3.position.x;
    sample.position.y = w0 * p0.position.y + w1 * p1.position.y + w2 * p2.position.y + w3 * p3.position.y;
    sample.position.z = w0 * p0.position.z + w1 * p1.position.z + w2 * p2.position.z + w3 * p3.position.z;
    // The four components are blended as stored, without bringing them into one hemisphere first.
    Quat blended;
    blended.x = w0 * p0.orientation.x + w1 * p1.orientation.x + w2 * p2.orientation.x + w3 * p3.orientation.x;
    blended.y = w0 * p0.orientation.y + w1 * p1.orientation.y + w2 * p2.orientation.y + w3 * p3.orientation.y;
    blended.z = w0 * p0.orientation.z + w1 * p1.orientation.z + w2 * p2.orientation.z + w3 * p3.orientation.z;
    blended.w = w0 * p0.orientation.w + w1 * p1.orientation.w + w2 * p2.orientation.w + w3 * p3.orientation.w;
    sample.orientation = NormalizeQuaternion(blended);
    sample.fov = SplineDouble(p0.fov, p1.fov, p2.fov, p3.fov, t);
    sample.speed = SplineDouble(p0.speed, p1.speed, p2.speed, p3.speed, t);
    return sample;
}

} // namespace vistrane
