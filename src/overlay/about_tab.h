// The ABOUT tab: product line, description, credits, where to report problems, the author line
// and a button that opens the project's home page in the user's browser.
#pragma once

namespace vistrane {

// Draws the tab into the current window at the cursor; it keeps no state.
void DrawAboutTab();

} // namespace vistrane
