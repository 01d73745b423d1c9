// The platform calls the platform-free logic needs, as a table of plain function pointers.
// The plug-in binds them to Win32, XInput and Dear ImGui's Win32 backend at start-up; native
// tests bind them to recording fakes. Every entry has a harmless default, so code never
// checks for null.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/tool_state.h"
#include "common/xinput_state.h"

namespace vistrane {

// A moment of the local clock, as the calendar shows it.
struct LocalTime {
    std::int32_t year, month, day; // month and day from 1
    std::int32_t hour, minute, second;
};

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

    // Files, for the saves that must never leave a half-written file, and the autosave.
    // Bytes into an open file (fwrite): the number written. Tests make it stop short.
    std::size_t (*writeFile)(std::FILE* file, const void* data, std::size_t size);
    // Flushes an open file's buffers and its data to the disk: false when either fails.
    bool (*commitFile)(std::FILE* file);
    // Puts the file `from` in the place of `to` in one step, replacing an existing `to`
    // (MoveFileExA with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH; rename natively).
    // False when it fails, with both files as they were.
    bool (*replaceFile)(const char* from, const char* to);
    // Removes a file: false when it cannot.
    bool (*removeFile)(const char* path);
    // Creates a folder (its parent must exist): true when the folder exists afterwards.
    bool (*makeFolder)(const char* path);
    // The names of the entries of a folder ("." and ".." left out, subfolders included), in the
    // order the platform lists them: false, with no names, when the folder cannot be read.
    bool (*listFolder)(const char* path, std::vector<std::string>* names);
    // Seconds of a clock that only moves forward (its start is arbitrary).
    double (*clockSeconds)();
    // The local date and time now.
    void (*localTime)(LocalTime* time);
};

extern Platform platform;

// Restores the defaults (no cursor, no gamepad, the portable settings writer, nothing opened,
// the C runtime's and the system's own files and clocks).
void ResetPlatform();

} // namespace vistrane
