#include "common/platform.h"

#include "common/platform_files.h"
#include "common/profile_writer.h"

namespace vistrane {

namespace {

bool NoCursor(ScreenPoint*) {
    return false;
}
void IgnoreSetCursor(std::int32_t, std::int32_t) {}
void IgnoreShowCursor(bool) {}
std::uint32_t NoGamepad(std::uint32_t, XINPUT_STATE*) {
    return 1167; // ERROR_DEVICE_NOT_CONNECTED
}
void IgnoreLink(const char*) {}
std::intptr_t NotConsumed(void*, std::uint32_t, std::uintptr_t, std::intptr_t) {
    return 0;
}
void NoOverlay(void*) {}
void NoOverlayWork() {}
FontData NoFontResource(int) {
    return FontData{nullptr, 0};
}

const Platform defaultPlatform = {
    NoCursor,                                                 // getCursorPos
    IgnoreSetCursor,                                          // setCursorPos
    IgnoreShowCursor,                                         // showCursor
    NoGamepad,                                                // getGamepadState
    WriteProfileStringPortable,                               // writeProfileString
    IgnoreLink,                                               // openLink
    NotConsumed,                                              // overlayWndProcHandler
    NotConsumed,                                              // callPreviousWndProc
    {nullptr, nullptr},                                       // hostFunctions
    {NoOverlay, NoOverlayWork, NoOverlayWork, NoOverlayWork}, // overlayHooks
    NoFontResource,                                           // loadFontResource
    WriteFilePortable,                                        // writeFile
    CommitFilePortable,                                       // commitFile
    ReplaceFilePortable,                                      // replaceFile
    RemoveFilePortable,                                       // removeFile
    MakeFolderPortable,                                       // makeFolder
    ListFolderPortable,                                       // listFolder
    ClockSecondsPortable,                                     // clockSeconds
    LocalTimePortable,                                        // localTime
};

} // namespace

Platform platform = defaultPlatform;

void ResetPlatform() {
    platform = defaultPlatform;
}

void ResetOverlayHooks() {
    platform.overlayHooks = defaultPlatform.overlayHooks;
}

} // namespace vistrane
