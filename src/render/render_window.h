// The render's controls: the RENDER and STOP buttons, the frame rate, motion blur and game-time
// settings, and the progress line. They stand in a small window of their own, "Render", drawn
// with the overlay while it is visible.
#pragma once

namespace vistrane {

// The window's name, which also identifies it in the layout file.
constexpr const char* renderWindowName = "Render";

// The controls, in the current window: RENDER (starts a render of the current track, as the
// RenderTrack hotkey does), STOP (cancels it, as StopTrack does), "Frame rate", "Motion blur" and
// "Lock game time" (each change written back to section "RENDER" of the settings file), and
// below them the progress of a render or the line its end left.
void DrawRenderControls();

// The "Render" window with the controls, above the main window's place; inert while a popup is
// open, as the main window is. Called between the UI frame's start and end.
void DrawRenderWindow();

} // namespace vistrane
