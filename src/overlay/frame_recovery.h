// Closing a UI frame that an exception cut short.
#pragma once

namespace vistrane {

// When a UI frame is open (between ImGui::NewFrame and ImGui::EndFrame): closes every window,
// child, table, group, disabled block and pushed font, colour and style value that is still
// open, and ends the frame, so that the next frame begins as after a whole one. Outside a frame,
// or without a UI context, it does nothing.
void RecoverOverlayFrame();

} // namespace vistrane
