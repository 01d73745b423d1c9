// The tool's work of one rendered frame, run by the EndScene detour before the host's own EndScene.
#pragma once

#include <cstdint>

#include "host/host_game.h"

namespace vistrane {

namespace HostFrame {
constexpr HostAddress hostStateByte = 0x982C50; // byte; mouse-look re-anchors when it turns zero or nonzero
} // namespace HostFrame

// The overlay's part of a frame. The plug-in binds these to the overlay's creation and to one
// drawn overlay frame (both backends' NewFrame, the main window, Render and the draw data); the
// defaults do nothing.
struct OverlayHooks {
    void (*initOverlay)(void* device);
    void (*drawOverlayFrame)();
};

extern OverlayHooks overlayHooks;

void ResetOverlayHooks();

#if defined(__i386__)
#define VISTRANE_STDCALL __attribute__((stdcall))
#else
#define VISTRANE_STDCALL
#endif
// IDirect3DDevice9::EndScene as the host's trampoline reaches it.
using EndSceneFunction = std::int32_t(VISTRANE_STDCALL*)(void* device);

// One frame: creates the overlay when it is missing and draws it while it is visible (or while the
// Shot window's path, guides or bars are to be seen over the picture); moves the
// tool camera (track playback or the keyboard, the gamepad and mouse-look); polls the gamepad and
// fires its track commands on the A, B and X press edges; records the cursor while the overlay
// shows. All of that under the tool lock. Then, without the lock, the host's own EndScene when
// one is given, whose result is returned; without one the result is 0 (D3D_OK).
std::int32_t FrameUpdate(void* device, EndSceneFunction hostEndScene = nullptr);

} // namespace vistrane
