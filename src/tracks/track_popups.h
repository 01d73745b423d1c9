// The bodies of the three popups that the Tracks tab opens: Save, Load and Remove track. The
// main window draws each popup's frame and calls its body below the title band.
#pragma once

namespace vistrane {

void DrawSaveTrackPopup();
void DrawLoadTrackPopup();
void DrawRemoveTrackPopup();

} // namespace vistrane
