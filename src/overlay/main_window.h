// The overlay's main window (header band, tab bar, the active tab's contents) and its popup
// windows, drawn once per frame while the overlay is visible.
//
// Sizes given to these routines are unscaled pixels: they multiply them by the UI scale
// (OverlayScale() of overlay/overlay_config.h). Colours are Dear ImGui's packed 0xAABBGGRR.
#pragma once

#include <cstdint>

#include "common/tool_state.h"

namespace vistrane {

// The main window's name: never displayed, it identifies the window in the layout file.
constexpr const char* mainWindowName = "Vistrane v1.1";

// One overlay frame: ImGui::NewFrame, the main window with the active tab, the open popups,
// ImGui::EndFrame. The caller then renders (ImGui::Render and the renderer backend).
void DrawMainWindow();

// One button of the tab bar; pressing it makes `index` the active tab at once.
void DrawTabButton(const char* label, OverlayTab index);

// Fills a bar of `height` x scale pixels, as wide as the current window's content area, from
// the cursor position, in `colour`. The cursor does not move: the next items are drawn over it.
void DrawSeparatorBar(std::uint32_t colour, float height);

// Draws one popup window while `open` is true: a white title band with `title`, an "X" button
// that clears `open`, and `body` below in font 3. `width` and `height` are unscaled pixels.
// A body closes its popup by setting the flag to false.
void DrawPopupWindow(const char* title, bool& open, void (*body)(), float width, float height);

} // namespace vistrane
