// The set-up thread: takes the settings, patches the host and installs the detours once the host
// has created its Direct3D 9 device.
#include <windows.h>

#include "host/plugin_win32.h"
#include "host/startup.h"
#include "settings/tool_settings.h"

namespace vistrane {

namespace {

void SleepMilliseconds(std::uint32_t milliseconds) {
    Sleep(milliseconds);
}

} // namespace

void SetupThread() {
    // The platform table is in place before anything can call through it.
    BindPlatform();
    RunSetup(SetupSteps{LoadToolSettings, ApplyHostPatches, SleepMilliseconds, InstallDetours});
}

} // namespace vistrane
