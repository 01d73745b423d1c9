// The two host code patches with the platform's page protection: the call at 0x516F93
// redirected to FilteredHostCall, and seven NOPs at 0x6E6CAE.
#include <windows.h>

#include "host/host_game.h"
#include "host/plugin_win32.h"
#include "host/startup.h"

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

} // namespace vistrane
