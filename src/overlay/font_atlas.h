// The size of the overlay's font atlas, worked out before it is built, and the oversampling that
// keeps it within a texture the device can hold.
//
// The rule: the atlas is at most fontAtlasSideMax pixels on each side and within the device's
// largest texture. Every font is oversampled 8 x 8 wherever that fits. Where it does not, the
// vertical oversampling is lowered first, one step at a time down to 1 (Dear ImGui puts every
// line of text on whole pixels, so vertical oversampling adds the least), then the horizontal
// one, until the atlas fits. The atlas keeps the width Dear ImGui chooses for it where that fits;
// otherwise it is as wide as allowed. Its height is the glyphs' own where the device takes any
// height, else rounded up to a power of two as Dear ImGui does by default.
#pragma once

struct ImFontAtlas;

namespace vistrane {

// The longest side of the atlas at any UI scale, whatever the device allows.
constexpr int fontAtlasSideMax = 4096;
// The oversampling of every font where the atlas has room for it.
constexpr int fontOversampleBest = 8;

// The largest texture the atlas may be, in pixels, and whether its height may be any number of
// pixels (the device takes textures whose sides are not powers of two) or must be a power of two.
struct FontAtlasLimits {
    int maxWidth;
    int maxHeight;
    bool anyHeight;
};

// The size that ImFontAtlas::Build gives an atlas as it is configured.
struct FontAtlasSize {
    int width;
    int height;
    bool allPacked; // false when some glyph found no place in Dear ImGui's tallest canvas
};

// The oversampling chosen for an atlas, the size it gives and whether that is within the limits.
struct FontAtlasChoice {
    int oversampleH;
    int oversampleV;
    FontAtlasSize size;
    bool fits;
};

// The limits of a device that reports its largest texture as width x height: each side the
// smaller of fontAtlasSideMax and the device's, rounded down to a power of two. A device that
// reports nothing (0) counts as fontAtlasSideMax. anyHeight as the device says.
FontAtlasLimits FontAtlasLimitsFor(int deviceMaxWidth, int deviceMaxHeight, bool anyHeight = false);

// The size Build would give the atlas with its fonts as configured now (sizes, oversampling,
// glyph ranges, padding, desired width), found by packing the glyph boxes the way Dear ImGui's
// own builder does, without drawing any glyph. The atlas must hold fonts and not be built; this
// registers the atlas's own rectangles (mouse cursors, lines) as Build would.
FontAtlasSize MeasureFontAtlas(ImFontAtlas* atlas);

// Applies the rule above to an atlas that holds its fonts and is not built yet: sets OversampleH
// and OversampleV of every font, the atlas's desired width and its power-of-two-height flag. When not even 1
// x 1 fits, the atlas is left at 1 x 1 (the smallest it can be) and fits is false.
FontAtlasChoice FitFontAtlas(ImFontAtlas* atlas, FontAtlasLimits limits);

} // namespace vistrane
