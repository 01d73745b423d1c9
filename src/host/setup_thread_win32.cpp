// The set-up thread: takes the settings, patches the host and installs the detours once the host
// has created its Direct3D 9 device.
#include <windows.h>

#include "host/host_game.h"
#include "host/plugin_win32.h"
#include "host/startup.h"
#include "settings/tool_settings.h"

namespace vistrane {

namespace {

bool MakeCodeWritable(HostAddress address, std::uint32_t size, std::uint32_t* previous) {
    DWORD old = 0;
    if (!VirtualProtect(HostPointer<void>(address), size, PAGE_EXECUTE_READWRITE, &old)) return false;
    *previous = old;
    return true;
}

void RestoreCodeProtection(HostAddress address, std::uint32_t size, std::uint32_t previous) {
    DWORD replaced = 0;
    VirtualProtect(HostPointer<void>(address), size, previous, &replaced);
}

void SleepMilliseconds(std::uint32_t milliseconds) { Sleep(milliseconds); }

HostAddress AddressOf(void (*function)()) {
    return static_cast<HostAddress>(reinterpret_cast<std::uintptr_t>(function));
}

} // namespace

const CodeProtection win32CodeProtection = {MakeCodeWritable, RestoreCodeProtection};

void ApplyHostPatches() {
    // A patch whose protection change fails is left out; the host then runs its own code there.
    WriteNearCall(HostStartup::hostFilteredCallSite, AddressOf(FilteredHostCall), win32CodeProtection);
    WriteNops(HostStartup::hostRemovedCode, HostStartup::hostRemovedCodeSize, win32CodeProtection);
}

void SetupThread() {
    // The tables of platform calls are in place before anything can call through them.
    BindPlatform();
    BindOverlay();
    LoadToolSettings();
    ApplyHostPatches();
    InstallDetours(WaitForHostDevice(SleepMilliseconds));
}

} // namespace vistrane
