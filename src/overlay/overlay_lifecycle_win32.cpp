// The overlay's lifetime on the host's device and window: built on the first frame (and on the
// first frame after each device reset), drawn while visible, torn down before the host resets
// its device.
#include <windows.h>
#include <d3d9.h>

#include "imgui.h"
#include "imgui_impl_dx9.h"
#include "imgui_impl_win32.h"

#include "common/tool_state.h"
#include "host/frame_update.h"
#include "host/host_game.h"
#include "overlay/overlay_lifecycle.h"
#include "input/tool_wndproc.h"
#include "overlay/frame_recovery.h"
#include "overlay/main_window.h"
#include "overlay/overlay_config.h"
#include "shot/shot_overlay.h"

namespace vistrane {

namespace {

HWND HostWindow() {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(HostRead<std::uint32_t>(HostGame::hostWindow)));
}

// The procedure that stands in front of the host window's own.
LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return ToolWndProc(window, message, wParam, lParam);
}

} // namespace

// A TrueType file among the plug-in's own resources. Resource memory stays mapped for as long as
// the module is loaded, so the font atlas may read it in place.
FontData FindFontResource(int resourceId) {
    const auto module = static_cast<HMODULE>(toolState.moduleHandle);
    HRSRC resource =
        FindResourceW(module, MAKEINTRESOURCEW(resourceId), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    if (!resource) return {nullptr, 0};
    HGLOBAL loaded = LoadResource(module, resource);
    if (!loaded) return {nullptr, 0};
    const void* data = LockResource(loaded);
    const DWORD size = SizeofResource(module, resource);
    if (!data || size == 0) return {nullptr, 0};
    return {data, size};
}

void InitOverlayOnDevice(void* device) {
    InitOverlay(static_cast<IDirect3DDevice9*>(device));
}

void DrawOverlayFrame() {
    ImGui_ImplDX9_NewFrame();
    ImGui_ImplWin32_NewFrame();
    if (toolState.overlayVisible) {
        DrawMainWindow();
    } else {
        DrawShotFrame(); // the Shot window's drawing over the picture alone
    }
    ImGui::Render();
    ImGui_ImplDX9_RenderDrawData(ImGui::GetDrawData());
}

void InitOverlay(IDirect3DDevice9* device) {
    BuildOverlay(device, HostWindow());
}

void BuildOverlay(IDirect3DDevice9* device, HWND window) {
    if (toolState.overlayReady) return;
    ImGui::CreateContext();
    if (!toolState.styleApplied) {
        ConfigureOverlayIo();
        ApplyOverlayStyle();
        toolState.styleApplied = true;
    }
    if (!toolState.windowHooked) {
        toolState.previousWndProc = reinterpret_cast<void*>(SetWindowLongW(
            window, GWL_WNDPROC, static_cast<LONG>(reinterpret_cast<std::uintptr_t>(&HostWindowProc))));
        // An existing folder is no error.
        CreateDirectoryA("scripts\\Vistrane", nullptr);
        CreateDirectoryA("scripts\\Vistrane\\Tracks", nullptr);
        CreateDirectoryA("scripts\\Vistrane\\Materials", nullptr);
        toolState.windowHooked = true;
    }
    ImGui_ImplWin32_Init(window);
    ImGui_ImplDX9_Init(device);
    RECT bounds;
    if (GetWindowRect(window, &bounds)) {
        toolState.windowWidth = bounds.right - bounds.left;
        toolState.windowHeight = bounds.bottom - bounds.top;
    }
    toolState.overlayReady = true;
}

void TearDownOverlay() {
    if (!toolState.overlayReady) return;
    ImGui_ImplDX9_Shutdown();
    ImGui_ImplWin32_Shutdown();
    ImGui::DestroyContext();
    toolState.overlayReady = false;
    toolState.styleApplied = false;
}

} // namespace vistrane
