// ToolState: the process-wide values that several subsystems share. Flags are single bytes,
// read once per use.
#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "common/host_memory.h"
#include "common/math.h"
#include "common/xinput_state.h"

namespace vistrane {

struct ScreenPoint {
    std::int32_t x, y;
};

enum class OverlayTab : std::int32_t { Camera = 0, Tracks = 1, Materials = 2, Misc = 3, About = 4 };

// Virtual-key codes of the "HOTKEYS" section, in the order the settings file lists them.
// 0 means unbound; a code takes effect only in 1..255.
struct Hotkeys {
    std::int32_t toggleUI;
    std::int32_t toggleCamera;
    std::int32_t toggleHUD;
    std::int32_t exitTool;
    std::int32_t toggleMouseInput;
    std::int32_t pauseGame;
    std::int32_t moveCameraUp;
    std::int32_t moveCameraDown;
    std::int32_t moveCameraLeft;
    std::int32_t moveCameraRight;
    std::int32_t moveCameraForward;
    std::int32_t moveCameraBackward;
    std::int32_t rotateCameraLeft;
    std::int32_t rotateCameraRight;
    std::int32_t rotateCameraUp;
    std::int32_t rotateCameraDown;
    std::int32_t rollCameraLeft;
    std::int32_t rollCameraRight;
    std::int32_t increaseFOV;
    std::int32_t decreaseFOV;
    std::int32_t addCameraNode;
    std::int32_t playTrack;
    std::int32_t stopTrack;
    std::int32_t toggleChecked;
    std::int32_t toggleHood;
    std::int32_t toggleLeftDoor;
    std::int32_t toggleRightDoor;
    std::int32_t toggleTrunk;
    std::int32_t toggleLeftWindow;
    std::int32_t toggleRightWindow;
    // Read after the thirty keys above (shot/shot_settings.cpp): shows or hides the Shot window.
    std::int32_t toggleShotWindow;
};

// The settings keys of the hotkeys, in reading order, with the member each one fills.
struct HotkeyKey {
    const char* key;
    std::int32_t Hotkeys::*member;
};
extern const HotkeyKey hotkeyKeys[30];

struct ToolState {
    bool overlayVisible = false;
    bool cameraEnabled = false;
    bool cameraResetPending = true;
    bool gameSpeedOverride = false;
    bool useMouseToRotate = true;
    bool gamepadInvert = true;
    bool gamepadInputDisabled = false;
    bool gamepadConnected = false;
    bool fovOverride = true;
    float uiScale = 1.0f;
    float moveSpeed = 10.0f;
    float rotationSpeed = 10.0f;
    float rollSpeed = 10.0f;
    float fovSpeed = 10.0f;
    Hotkeys hotkeys = {};
    std::uint8_t keyHeld[256] = {};
    XINPUT_STATE padPrevious = {};
    XINPUT_STATE padCurrent = {};
    ScreenPoint mouseAnchor = {0, 0};
    ScreenPoint overlayCursor = {0, 0};
    bool hostStateWasZero = false;
    std::int32_t windowWidth = 0;
    std::int32_t windowHeight = 0;
    void* previousWndProc = nullptr; // the host window's procedure before ours (WNDPROC)
    void* moduleHandle = nullptr;    // the plug-in's own module (HMODULE)
    Mat4 hostCameraWorld = {};
    OverlayTab activeTab = OverlayTab::Camera;
    bool savePopupOpen = false;
    bool loadPopupOpen = false;
    bool removeTrackPopupOpen = false;
    bool resetMaterialPopupOpen = false;
    // Overlay lifetime.
    bool overlayReady = false;
    bool styleApplied = false;
    bool windowHooked = false;
    // Materials tab: the selected host record (0 = none), the list filter, and the first-selection
    // copy of each material, by its key.
    HostAddress selectedMaterial = 0;
    char materialFilter[256] = {};
    std::map<std::uint32_t, std::array<std::uint8_t, 168>> materialSnapshots;
    // Misc tab.
    std::int32_t forceLodIndex = 0;
    // The tracks are written to autosave files after every change (setting Autosave).
    bool autosave = true;
};

extern ToolState toolState;

} // namespace vistrane
