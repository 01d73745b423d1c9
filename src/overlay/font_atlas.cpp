#include "overlay/font_atlas.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "imgui.h"
#include "imgui_internal.h"

// The rectangle packer and the TrueType reader that Dear ImGui builds its atlas with, compiled
// here once more (file-local) with the same settings as in Dear ImGui, so that the glyph boxes
// and their places come out exactly as in ImFontAtlas::Build.
#define STBRP_STATIC
#define STBRP_ASSERT(x) IM_ASSERT(x)
#define STBRP_SORT ImQsort
#define STB_RECT_PACK_IMPLEMENTATION
#include "imstb_rectpack.h"

#define STBTT_malloc(x, u) ((void)(u), IM_ALLOC(x))
#define STBTT_free(x, u) ((void)(u), IM_FREE(x))
#define STBTT_assert(x) IM_ASSERT(x)
#define STBTT_fmod(x, y) ImFmod(x, y)
#define STBTT_sqrt(x) ImSqrt(x)
#define STBTT_pow(x, y) ImPow(x, y)
#define STBTT_fabs(x) ImFabs(x)
#define STBTT_ifloor(x) ((int)ImFloor(x))
#define STBTT_iceil(x) ((int)ImCeil(x))
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include "imstb_truetype.h"

namespace vistrane {

namespace {

// Dear ImGui's builder packs into a canvas this tall and no taller.
constexpr int builderHeightMax = 1024 * 32;

int PowerOfTwoAtMost(int value) {
    int power = 1;
    while (power <= value / 2) power *= 2;
    return power;
}

void SetOversampling(ImFontAtlas* atlas, int horizontal, int vertical) {
    for (ImFontConfig& config : atlas->ConfigData) {
        config.OversampleH = horizontal;
        config.OversampleV = vertical;
    }
}

bool Within(const FontAtlasSize& size, const FontAtlasLimits& limits) {
    return size.allPacked && size.width <= limits.maxWidth && size.height <= limits.maxHeight;
}

} // namespace

FontAtlasLimits FontAtlasLimitsFor(int deviceMaxWidth, int deviceMaxHeight, bool anyHeight) {
    const auto side = [](int device) {
        if (device <= 0 || device > fontAtlasSideMax) return fontAtlasSideMax;
        return PowerOfTwoAtMost(device);
    };
    return FontAtlasLimits{side(deviceMaxWidth), side(deviceMaxHeight), anyHeight};
}

FontAtlasSize MeasureFontAtlas(ImFontAtlas* atlas) {
    ImFontAtlasBuildInit(atlas);

    // Glyph boxes of every font, in the order the builder packs them: per font, its glyphs in
    // ascending code point order; a code point that an earlier font merged into the same output
    // font already has is left out, as the builder leaves it out.
    struct Source {
        std::vector<stbrp_rect> rects;
    };
    std::vector<Source> sources(static_cast<std::size_t>(atlas->ConfigData.Size));
    std::vector<std::vector<bool>> taken(static_cast<std::size_t>(atlas->Fonts.Size));
    long long surface = 0;
    for (int i = 0; i < atlas->ConfigData.Size; ++i) {
        const ImFontConfig& config = atlas->ConfigData[i];
        int fontIndex = 0;
        while (fontIndex < atlas->Fonts.Size && atlas->Fonts[fontIndex] != config.DstFont) ++fontIndex;
        if (fontIndex == atlas->Fonts.Size) continue;
        stbtt_fontinfo info;
        const auto* data = static_cast<const unsigned char*>(config.FontData);
        const int offset = stbtt_GetFontOffsetForIndex(data, config.FontNo);
        if (offset < 0 || !stbtt_InitFont(&info, data, offset)) continue;

        const ImWchar* ranges = config.GlyphRanges ? config.GlyphRanges : atlas->GetGlyphRangesDefault();
        int highest = 0;
        for (const ImWchar* range = ranges; range[0] && range[1]; range += 2)
            highest = std::max(highest, int{range[1]});
        std::vector<bool>& fontTaken = taken[static_cast<std::size_t>(fontIndex)];
        if (fontTaken.size() < static_cast<std::size_t>(highest) + 1)
            fontTaken.resize(static_cast<std::size_t>(highest) + 1);
        std::vector<bool> wanted(static_cast<std::size_t>(highest) + 1);
        for (const ImWchar* range = ranges; range[0] && range[1]; range += 2) {
            for (unsigned codepoint = range[0]; codepoint <= range[1]; ++codepoint) {
                if (fontTaken[codepoint] || !stbtt_FindGlyphIndex(&info, static_cast<int>(codepoint)))
                    continue;
                fontTaken[codepoint] = true;
                wanted[codepoint] = true;
            }
        }

        const float size = config.SizePixels * config.RasterizerDensity;
        const float scale = config.SizePixels > 0.0f ? stbtt_ScaleForPixelHeight(&info, size)
                                                     : stbtt_ScaleForMappingEmToPixels(&info, -size);
        const int padding = atlas->TexGlyphPadding;
        for (std::size_t codepoint = 0; codepoint < wanted.size(); ++codepoint) {
            if (!wanted[codepoint]) continue;
            const int glyph = stbtt_FindGlyphIndex(&info, static_cast<int>(codepoint));
            int x0, y0, x1, y1;
            stbtt_GetGlyphBitmapBoxSubpixel(&info, glyph, scale * static_cast<float>(config.OversampleH),
                                            scale * static_cast<float>(config.OversampleV), 0, 0, &x0, &y0,
                                            &x1, &y1);
            stbrp_rect rect = {};
            rect.w = x1 - x0 + padding + config.OversampleH - 1;
            rect.h = y1 - y0 + padding + config.OversampleV - 1;
            surface += static_cast<long long>(rect.w) * rect.h;
            sources[static_cast<std::size_t>(i)].rects.push_back(rect);
        }
    }

    FontAtlasSize size = {0, 0, true};
    const int surfaceSqrt = static_cast<int>(ImSqrt(static_cast<float>(surface))) + 1;
    if (atlas->TexDesiredWidth > 0) {
        size.width = atlas->TexDesiredWidth;
    } else {
        size.width = (surfaceSqrt >= 4096 * 0.7f)   ? 4096
                     : (surfaceSqrt >= 2048 * 0.7f) ? 2048
                     : (surfaceSqrt >= 1024 * 0.7f) ? 1024
                                                    : 512;
    }

    stbtt_pack_context pack = {};
    if (!stbtt_PackBegin(&pack, nullptr, size.width, builderHeightMax, 0, atlas->TexGlyphPadding, nullptr)) {
        return FontAtlasSize{size.width, 0, false};
    }
    auto* packer = static_cast<stbrp_context*>(pack.pack_info);
    int height = 0;
    // The atlas's own rectangles first, then each font's glyphs.
    std::vector<stbrp_rect> own(static_cast<std::size_t>(atlas->CustomRects.Size));
    for (std::size_t r = 0; r < own.size(); ++r) {
        own[r].w = atlas->CustomRects[static_cast<int>(r)].Width;
        own[r].h = atlas->CustomRects[static_cast<int>(r)].Height;
    }
    sources.insert(sources.begin(), Source{own});
    for (Source& source : sources) {
        if (source.rects.empty()) continue;
        stbrp_pack_rects(packer, source.rects.data(), static_cast<int>(source.rects.size()));
        for (const stbrp_rect& rect : source.rects) {
            if (rect.was_packed) {
                height = std::max(height, rect.y + rect.h);
            } else {
                size.allPacked = false;
            }
        }
    }
    stbtt_PackEnd(&pack);
    size.height = (atlas->Flags & ImFontAtlasFlags_NoPowerOfTwoHeight)
                      ? height + 1
                      : static_cast<int>(ImUpperPowerOfTwo(height));
    return size;
}

FontAtlasChoice FitFontAtlas(ImFontAtlas* atlas, FontAtlasLimits limits) {
    if (limits.anyHeight) {
        atlas->Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
    } else {
        atlas->Flags &= ~ImFontAtlasFlags_NoPowerOfTwoHeight;
    }
    // 8 x 8, 8 x 7, ..., 8 x 1, then 7 x 1, ..., 1 x 1.
    FontAtlasChoice choice = {};
    for (int step = 0; step < 2 * fontOversampleBest - 1; ++step) {
        choice.oversampleH =
            step < fontOversampleBest ? fontOversampleBest : 2 * fontOversampleBest - 1 - step;
        choice.oversampleV = step < fontOversampleBest ? fontOversampleBest - step : 1;
        SetOversampling(atlas, choice.oversampleH, choice.oversampleV);
        // Dear ImGui's own width first; as wide as allowed when that is too wide, or too narrow to
        // keep the atlas low enough.
        atlas->TexDesiredWidth = 0;
        choice.size = MeasureFontAtlas(atlas);
        choice.fits = Within(choice.size, limits);
        if (!choice.fits && choice.size.width != limits.maxWidth) {
            atlas->TexDesiredWidth = limits.maxWidth;
            choice.size = MeasureFontAtlas(atlas);
            choice.fits = Within(choice.size, limits);
        }
        if (choice.fits) break;
    }
    return choice;
}

} // namespace vistrane
