// Drawing helpers of the main window that the tabs and popups share.
#include "overlay/overlay_widgets.h"

#include "imgui.h"

#include "overlay/overlay_config.h"

namespace vistrane {

namespace {

constexpr ImU32 white = 0xFFFFFFFF;
constexpr ImU32 black = 0xFF000000;

// The flags of a popup window: no title bar, no resize, no scrollbar, no scrolling with the
// mouse wheel, no collapsing.
constexpr ImGuiWindowFlags popupWindowFlags =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
    ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoCollapse;
static_assert(popupWindowFlags == 0x3B, "popup window flags");

} // namespace

ImVec2 StandardButtonSize() {
    const float scale = OverlayScale();
    return ImVec2(120.0f * scale, 30.0f * scale);
}

void DrawSeparatorBar(std::uint32_t colour, float height) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetWindowWidth() - 2.0f * ImGui::GetStyle().WindowPadding.x;
    const ImVec2 end(start.x + width, start.y + height * OverlayScale());
    ImGui::GetWindowDrawList()->AddRectFilled(start, end, colour, 0.0f);
}

void DrawTabButton(const char* label, OverlayTab index) {
    const float scale = OverlayScale();
    const float padding = ImGui::GetStyle().WindowPadding.x;
    const float width = (ImGui::GetWindowWidth() - 2.0f * padding) / 5.0f;
    const int position = static_cast<int>(index);
    if (position != 0) ImGui::SameLine(padding + static_cast<float>(position) * width, -1.0f);

    const bool active = index == toolState.activeTab;
    ImGui::PushStyleColor(ImGuiCol_Button, active ? white : black);
    ImGui::PushStyleColor(ImGuiCol_Text, active ? black : white);
    const bool pressed = ImGui::Button(label, ImVec2(width, 40.0f * scale));
    ImGui::PopStyleColor(2);
    if (pressed) toolState.activeTab = index;
}

void DrawPopupWindow(const char* title, bool& open, void (*body)(), float width, float height,
                     int extraFlags) {
    if (!open) return;
    const float scale = OverlayScale();
    ImGui::SetNextWindowSize(ImVec2(width * scale, height * scale), ImGuiCond_Always);
    if (ImGui::Begin(title, &open, popupWindowFlags | extraFlags)) {
        DrawSeparatorBar(white, 24.0f);

        const ImVec2 cursor = ImGui::GetCursorPos();
        ImGui::SetCursorPos(ImVec2(cursor.x + 2.0f * scale, cursor.y + 2.0f * scale));
        ImGui::PushFont(OverlayFontAt(fontBodyCaption));
        ImGui::PushStyleColor(ImGuiCol_Text, black);
        ImGui::TextUnformatted(title);
        ImGui::PopStyleColor();
        ImGui::PopFont();

        ImGui::SameLine((width - 30.0f) * scale);
        if (ImGui::Button("X", ImVec2(20.0f * scale, 20.0f * scale))) open = false;

        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 15.0f * scale);
        ImGui::PushFont(OverlayFontAt(fontBodyMedium));
        if (body) body();
        ImGui::PopFont();
    }
    ImGui::End();
}

} // namespace vistrane
