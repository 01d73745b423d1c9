#include "common/tool_state.h"

namespace vistrane {

ToolState toolState;

const HotkeyKey hotkeyKeys[30] = {
    {"ToggleUI", &Hotkeys::toggleUI},
    {"ToggleCamera", &Hotkeys::toggleCamera},
    {"ToggleHUD", &Hotkeys::toggleHUD},
    {"ExitTool", &Hotkeys::exitTool},
    {"ToggleMouseInput", &Hotkeys::toggleMouseInput},
    {"PauseGame", &Hotkeys::pauseGame},
    {"MoveCameraUp", &Hotkeys::moveCameraUp},
    {"MoveCameraDown", &Hotkeys::moveCameraDown},
    {"MoveCameraLeft", &Hotkeys::moveCameraLeft},
    {"MoveCameraRight", &Hotkeys::moveCameraRight},
    {"MoveCameraForward", &Hotkeys::moveCameraForward},
    {"MoveCameraBackward", &Hotkeys::moveCameraBackward},
    {"RotateCameraLeft", &Hotkeys::rotateCameraLeft},
    {"RotateCameraRight", &Hotkeys::rotateCameraRight},
    {"RotateCameraUp", &Hotkeys::rotateCameraUp},
    {"RotateCameraDown", &Hotkeys::rotateCameraDown},
    {"RollCameraLeft", &Hotkeys::rollCameraLeft},
    {"RollCameraRight", &Hotkeys::rollCameraRight},
    {"IncreaseFOV", &Hotkeys::increaseFOV},
    {"DecreaseFOV", &Hotkeys::decreaseFOV},
    {"AddCameraNode", &Hotkeys::addCameraNode},
    {"PlayTrack", &Hotkeys::playTrack},
    {"StopTrack", &Hotkeys::stopTrack},
    {"ToggleChecked", &Hotkeys::toggleChecked},
    {"ToggleHood", &Hotkeys::toggleHood},
    {"ToggleLeftDoor", &Hotkeys::toggleLeftDoor},
    {"ToggleRightDoor", &Hotkeys::toggleRightDoor},
    {"ToggleTrunk", &Hotkeys::toggleTrunk},
    {"ToggleLeftWindow", &Hotkeys::toggleLeftWindow},
    {"ToggleRightWindow", &Hotkeys::toggleRightWindow},
};

} // namespace vistrane
