// The soak: thousands of frames of pseudo-random input from a fixed seed (keys from the settings
// file's bindings, mouse moves and clicks, gamepad states, device resets), with checks that the
// host keeps rendering through the plug-in's detours and that the process's memory stays flat.
#pragma once

#include <cstdint>

namespace vistrane {

// Receives one check's outcome and its text.
using SoakReport = void (*)(bool passed, const char* text);

// Runs the soak on the thread that runs the scenario; every check goes to report.
void RunSoak(int frames, std::uint32_t seed, SoakReport report);

} // namespace vistrane
