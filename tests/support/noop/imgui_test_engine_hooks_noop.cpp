// Dear ImGui's test-engine hooks doing nothing, for native binaries that link the imgui library
// (built with IMGUI_ENABLE_TEST_ENGINE) without the UI harness, such as benchmarks. Dear ImGui
// calls them only while a context's TestEngineHookItems is set, which such binaries never do.
// Not globbed into the test binary, which has the recording hooks of ../imgui_test_engine_hooks.cpp.
#include "imgui.h"
#include "imgui_internal.h"

void ImGuiTestEngineHook_ItemAdd(ImGuiContext*, ImGuiID, const ImRect&, const ImGuiLastItemData*) {}
void ImGuiTestEngineHook_ItemInfo(ImGuiContext*, ImGuiID, const char*, ImGuiItemStatusFlags) {}
void ImGuiTestEngineHook_Log(ImGuiContext*, const char*, ...) {}
const char* ImGuiTestEngine_FindItemDebugLabel(ImGuiContext*, ImGuiID) {
    return nullptr;
}
