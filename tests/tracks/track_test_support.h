// Shared set-up for the track tests: every global the tracks touch back at its load-time state.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "camera/free_camera.h"
#include "common/tool_state.h"
#include "host/host_game.h"
#include "support/fake_host.h"
#include "support/process_state.h"
#include "tracks/track_files.h"
#include "tracks/playback_options.h"
#include "tracks/track_manager.h"
#include "tracks/track_playback.h"

namespace vistrane::test {

class TrackTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetProcessState(); }

    static CameraTrack& Current() { return *CurrentTrack(); }

    // Appends a node to the current track as a loaded file or the Tracks tab's editing would leave it.
    static TrackNode& Node(float x, float time = 1.0f, float speed = 1.0f, float fov = 45.0f,
                           Quat orientation = {0.0f, 0.0f, 0.0f, 1.0f}) {
        CameraTrack& track = Current();
        TrackNode node;
        node.number = static_cast<std::int32_t>(track.nodes.size()) + 1;
        node.position = {x, 0.0f, 0.0f};
        node.orientation = orientation;
        node.fov = fov;
        node.time = time;
        node.speed = speed;
        track.nodes.push_back(node);
        if (track.mode == -1) track.mode = 0;
        return track.nodes.back();
    }

    static void SetFrameTime(float seconds) { HostWrite<float>(HostGame::hostFrameTime, seconds); }
    static float HostSpeed() { return HostRead<float>(HostGame::hostGameSpeed); }
};

inline std::uint32_t Bits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline float FromBits(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace vistrane::test
