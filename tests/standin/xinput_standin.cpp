// The stand-in host's xinput9_1_0.dll: XInputGetState returns the gamepad state that the host
// writes into its shared block (gamepad_channel.h). Loaded in place of the system's library
// with WINEDLLOVERRIDES="xinput9_1_0=n,b".
#include "gamepad_channel.h"

namespace {

vistrane::GamepadChannel* OpenChannel() {
    static vistrane::GamepadChannel* channel = nullptr;
    if (channel == nullptr) {
        char name[64];
        vistrane::GamepadChannelName(name, sizeof name, GetCurrentProcessId());
        HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name);
        if (mapping != nullptr) {
            channel = static_cast<vistrane::GamepadChannel*>(
                MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(vistrane::GamepadChannel)));
        }
    }
    return channel;
}

} // namespace

extern "C" {

__declspec(dllexport) DWORD WINAPI XInputGetState(DWORD userIndex, XINPUT_STATE* state) {
    vistrane::GamepadChannel* channel = OpenChannel();
    if (channel == nullptr) {
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    InterlockedIncrement(&channel->polls);
    if (userIndex != 0 || channel->connected == 0) {
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    if (state == nullptr) {
        return ERROR_BAD_ARGUMENTS;
    }
    *state = channel->state;
    return ERROR_SUCCESS;
}

__declspec(dllexport) DWORD WINAPI XInputSetState(DWORD userIndex, XINPUT_VIBRATION*) {
    vistrane::GamepadChannel* channel = OpenChannel();
    return (channel != nullptr && userIndex == 0 && channel->connected != 0) ? ERROR_SUCCESS
                                                                             : ERROR_DEVICE_NOT_CONNECTED;
}

__declspec(dllexport) DWORD WINAPI
    XInputGetCapabilities(DWORD userIndex, DWORD, XINPUT_CAPABILITIES* capabilities) {
    vistrane::GamepadChannel* channel = OpenChannel();
    if (channel == nullptr || userIndex != 0 || channel->connected == 0) {
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    if (capabilities != nullptr) {
        ZeroMemory(capabilities, sizeof *capabilities);
        capabilities->Type = XINPUT_DEVTYPE_GAMEPAD;
        capabilities->SubType = XINPUT_DEVSUBTYPE_GAMEPAD;
    }
    return ERROR_SUCCESS;
}

} // extern "C"

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
