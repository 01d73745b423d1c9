// The overlay's io settings, fonts and colours, applied to each new UI context.
//
// The plug-in's InitOverlay calls ConfigureOverlayIo() and then ApplyOverlayStyle() on every
// context it creates (first frame, and again after each device reset).
#pragma once

#include <cstddef>

#include "common/platform.h"

struct ImFont;

namespace vistrane {

// The resource numbers of the two embedded TrueType faces.
constexpr int fontResourceBody = 104;    // bold sans-serif body face
constexpr int fontResourceDisplay = 110; // heavy, wide display face (the header)

// The font loader is an entry of the platform table (platform.loadFontResource); this is the same
// entry under its former name.
extern FontData (*&loadFontResource)(int resourceId);

// The layout file that Dear ImGui reads and writes, relative to the host's working directory.
// Tests set it to nullptr (no layout file) or to a file of their own before configuring.
extern const char* overlayIniPath;

// The fonts of the atlas, by index: the index is how the main window and the tabs address them.
enum OverlayFont : int {
    fontBodySmall = 0,   // body face, 10 px x scale; the default font
    fontDisplay = 1,     // display face, 30 px x scale
    fontBodyLarge = 2,   // body face, 22 px x scale (tab bar)
    fontBodyMedium = 3,  // body face, 18 px x scale (tab contents)
    fontBodyCaption = 4, // body face, 16 px x scale (popup titles)
};
constexpr int overlayFontCount = 5;

// Resource number and size in pixels (before the UI scale) of each font, in atlas order.
struct OverlayFontEntry {
    int resourceId;
    float sizePixels;
};
extern const OverlayFontEntry overlayFonts[overlayFontCount];

// The UI scale that the overlay applies: toolState.uiScale when it is a positive finite number,
// otherwise 1.0 (a zero, negative or NaN scale would give fonts of no size and an invisible window).
float OverlayScale();

// In the current context: never change the mouse cursor's shape, use overlayIniPath as the
// layout file, and add the five fonts in index order.
void ConfigureOverlayIo();

// Sets the nine colours of the overlay in the current style; all other style values keep
// Dear ImGui's defaults.
void ApplyOverlayStyle();

// The font of the current context's atlas at this index, or nullptr (the default font) when the
// atlas holds fewer fonts.
ImFont* OverlayFontAt(int index);

} // namespace vistrane
