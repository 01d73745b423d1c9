// The MISC tab: switches bound straight to host values (level of detail, HUD, rain, game speed,
// tire skids, time of day and its rate, steering angle).
#pragma once

#include "host/host_game.h"

namespace vistrane {

namespace HostTweaks {
constexpr HostAddress hostForcedLod = 0x903384;  // int32, -1 leaves the level of detail to the host
constexpr HostAddress hostForcedLod2 = 0x903388; // int32, written together with hostForcedLod
constexpr HostAddress hostForceRain = 0x9B0A30;  // byte, rain forced while nonzero
constexpr HostAddress hostTimeObject = 0x9B392C; // 32-bit address of the time object, or 0
constexpr HostAddress hostSteerAngle = 0x905E20; // float, degrees
// Offsets in the time object.
constexpr HostAddress timeUpdateRate = 0; // float
constexpr HostAddress timeOfDay = 8;      // float, 0 to 1
} // namespace HostTweaks

// Draws the tab into the current window at the cursor: every control shows the host's value of
// this frame and writes host memory only when the user changes it.
void DrawMiscTab();

} // namespace vistrane
