// The gamepad state that the stand-in host hands to its own xinput9_1_0.dll: a named block of
// shared memory per process, written by the host and read by XInputGetState.
#pragma once

#include <windows.h>
#include <xinput.h>

#include <cstdio>

namespace vistrane {

struct GamepadChannel {
    LONG connected;     // XInputGetState succeeds while nonzero
    XINPUT_STATE state; // what it returns for user index 0
    LONG polls;         // calls of XInputGetState, any user index
};

inline void GamepadChannelName(char* name, std::size_t size, DWORD processId) {
    std::snprintf(name, size, "VistraneStandinGamepad-%lu", static_cast<unsigned long>(processId));
}

} // namespace vistrane
