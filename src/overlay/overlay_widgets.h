// Drawing helpers of the main window that the tabs and popups share.
//
// Sizes given to these routines are unscaled pixels: they multiply them by the UI scale
// (OverlayScale() of overlay/overlay_config.h). Colours are Dear ImGui's packed 0xAABBGGRR.
#pragma once

#include <cstdint>

#include "imgui.h"

#include "common/tool_state.h"

namespace vistrane {

// The red (220, 3, 1) of the buttons that throw work away (REMOVE TRACK, the material Reset):
// pressed, and hovered at two thirds.
constexpr ImVec4 discardButtonActive(220.0f / 255.0f, 3.0f / 255.0f, 1.0f / 255.0f, 1.0f);
constexpr ImVec4 discardButtonHovered(220.0f / 255.0f, 3.0f / 255.0f, 1.0f / 255.0f, 2.0f / 3.0f);

// The red of error lines.
constexpr std::uint32_t errorTextColour = 0xFF0000FF;

// The size of the tabs' and popups' standard button: 120 x 30 pixels, times the UI scale.
ImVec2 StandardButtonSize();

// One button of the tab bar; pressing it makes `index` the active tab at once.
void DrawTabButton(const char* label, OverlayTab index);

// Fills a bar of `height` x scale pixels, as wide as the current window's content area, from
// the cursor position, in `colour`. The cursor does not move: the next items are drawn over it.
void DrawSeparatorBar(std::uint32_t colour, float height);

// Draws one popup window while `open` is true: a white title band with `title`, an "X" button
// that clears `open`, and `body` below in font 3. `width` and `height` are unscaled pixels.
// A body closes its popup by setting the flag to false. `extraFlags` (Dear ImGui window flags)
// are added to the frame's own.
void DrawPopupWindow(const char* title, bool& open, void (*body)(), float width, float height,
                     int extraFlags = 0);

} // namespace vistrane
