// The ABOUT tab: product line, description, credits, where to report problems, the author line
// and a button that opens the player's guide (or, without it, the project's home page) in the
// user's browser.
#pragma once

#include <string>

namespace vistrane {

// Draws the tab into the current window at the cursor; it keeps no state.
void DrawAboutTab();

// What the button opens: the guide in the tool's folder beside the settings file
// (scripts\Vistrane\Guide.html) when that file can be read, the home page's link otherwise.
std::string AboutLinkTarget();

} // namespace vistrane
