// Dear ImGui's test-engine hooks for the native test binary: the imgui library is built with
// IMGUI_ENABLE_TEST_ENGINE, so every binary that links it defines these four functions. Here they
// feed the headless UI harness (ui_harness.h) while a harness context is current.
#include <cstdarg>

#include "imgui.h"
#include "imgui_internal.h"
#include "support/ui_harness.h"

void ImGuiTestEngineHook_ItemAdd(ImGuiContext* ctx, ImGuiID id, const ImRect& bb,
                                 const ImGuiLastItemData* item_data) {
    vistrane::test::RecordItemAdd(ctx, id, bb, item_data);
}

void ImGuiTestEngineHook_ItemInfo(ImGuiContext* ctx, ImGuiID id, const char* label,
                                  ImGuiItemStatusFlags flags) {
    vistrane::test::RecordItemInfo(ctx, id, label, flags);
}

void ImGuiTestEngineHook_Log(ImGuiContext*, const char*, ...) {}

const char* ImGuiTestEngine_FindItemDebugLabel(ImGuiContext*, ImGuiID id) {
    return vistrane::test::RecordedLabel(id);
}
