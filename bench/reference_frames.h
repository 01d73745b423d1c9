// Reference frames for the overlay benchmarks: for each tab, a frame that draws the same
// window, header, tab bar and tab contents as the overlay does in the benchmark's set-up (1,000
// track nodes, 1,000 host materials, the first material selected), with plain Dear ImGui calls on
// constant values: no tool state, no host reads, no list walks. The overlay's frame as a ratio to its
// reference is the tool's own cost on top of the library's.
//
// A reference must give the very same draw data as the overlay's frame (vertices, indices, draw
// commands); the benchmark binary checks it with --same-draw-data.
#pragma once

#include "common/tool_state.h"

namespace vistrane::bench {

// Fills the texts the reference frames show (the node list's lines, the material names, the
// filter field's text) once.
void PrepareReferenceFrames(const char* filter);

// One reference frame of the tab: ImGui::NewFrame to ImGui::Render, in the current context,
// which must have the overlay's fonts and style.
void DrawReferenceFrame(OverlayTab tab);

} // namespace vistrane::bench
