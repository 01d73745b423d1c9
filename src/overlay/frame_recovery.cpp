#include "overlay/frame_recovery.h"

#include "imgui.h"
#include "imgui_internal.h"

namespace vistrane {

void RecoverOverlayFrame() {
    const ImGuiContext* context = ImGui::GetCurrentContext();
    if (!context || !context->WithinFrameScope) return;
    ImGui::ErrorCheckEndFrameRecover(nullptr);
    ImGui::EndFrame();
}

} // namespace vistrane
