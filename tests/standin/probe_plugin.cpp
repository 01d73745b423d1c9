// A probe plug-in for checking the stand-in host itself: it accepts the same host build as the
// real plug-in (refusing others with a message box), writes one host value at load and another
// once the host's device exists, and patches nothing.
#include <windows.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr std::uint32_t steerAngle = 0x905E20;
constexpr std::uint32_t forcedLod = 0x903384;
constexpr std::uint32_t devicePointer = 0x982BDC;

template <class T> void Write(std::uint32_t address, T value) {
    std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)), &value, sizeof value);
}

DWORD WINAPI WaitForDevice(LPVOID) {
    while (*reinterpret_cast<void* volatile*>(static_cast<std::uintptr_t>(devicePointer)) == nullptr) {
        Sleep(50);
    }
    Write<std::int32_t>(forcedLod, 7);
    return 0;
}

} // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) {
        return TRUE;
    }
    const auto* image = reinterpret_cast<const std::uint8_t*>(GetModuleHandleA(nullptr));
    std::uint32_t header, entry;
    std::memcpy(&header, image + 0x3C, 4);
    std::memcpy(&entry, image + header + 0x28, 4);
    if (entry != 0x3C4040) {
        MessageBoxA(nullptr, "This .exe is not supported.\nThe probe runs only in the stand-in host.",
                    "Vistrane v1.0", MB_ICONERROR);
        return FALSE;
    }
    Write<float>(steerAngle, 12.5f);
    DisableThreadLibraryCalls(instance);
    HANDLE thread = CreateThread(nullptr, 0, WaitForDevice, nullptr, 0, nullptr);
    if (thread != nullptr) {
        CloseHandle(thread);
    }
    return TRUE;
}
