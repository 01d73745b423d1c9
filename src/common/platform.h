// The platform calls the platform-free logic needs, as a table of plain function pointers.
// The plug-in binds them to Win32, XInput and Dear ImGui's Win32 backend at start-up; native
// tests bind them to recording fakes. Every entry has a harmless default, so code never
// checks for null.
#pragma once

#include <cstdint>

#include "common/tool_state.h"
#include "common/xinput_state.h"

namespace vistrane {

struct Platform {
    // GetCursorPos: false when the position cannot be read (the point is then left unchanged).
    bool (*getCursorPos)(ScreenPoint* point);
    // SetCursorPos.
    void (*setCursorPos)(std::int32_t x, std::int32_t y);
    // ShowCursor(show): raises or lowers the cursor's display count.
    void (*showCursor)(bool show);
    // XInputGetState: 0 on success.
    std::uint32_t (*getGamepadState)(std::uint32_t userIndex, XINPUT_STATE* state);
    // WritePrivateProfileStringA(section, key, value, path).
    void (*writeProfileString)(const char* section, const char* key, const char* value, const char* path);
    // ShellExecuteW(nullptr, nullptr, url, nullptr, nullptr, SW_SHOW) for a UTF-8 link.
    void (*openLink)(const char* url);
    // ImGui_ImplWin32_WndProcHandler: nonzero when the overlay consumed the message.
    std::intptr_t (*overlayWndProcHandler)(void* window, std::uint32_t message, std::uintptr_t wParam,
                                           std::intptr_t lParam);
    // CallWindowProcW with previousWndProc.
    std::intptr_t (*callPreviousWndProc)(void* window, std::uint32_t message, std::uintptr_t wParam,
                                         std::intptr_t lParam);
};

extern Platform platform;

// Restores the defaults (no cursor, no gamepad, the portable settings writer, nothing opened).
void ResetPlatform();

// Plug-in only (common/platform_win32.cpp): binds the table to Win32, XInput, shell32 and the
// overlay's Win32 backend.
void BindPlatform();

} // namespace vistrane
