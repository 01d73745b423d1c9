// The host game process as the tool sees it: fixed 32-bit addresses of one build of a 32-bit
// Direct3D 9 executable (image base 0x400000).
//
// Every access goes through HostPointer/HostRead/HostWrite. In the plug-in a host address is the
// real address, so these are plain loads and stores. In native builds the same code runs
// against a fake host: hostMemoryBase is the start of a memory region that stands for the host's
// address space, and host addresses (including the 32-bit pointers stored inside host memory)
// are offsets into it. A null link is therefore always tested on the 32-bit value, never on the
// translated pointer.
#pragma once

#include <cstdint>
#include <cstring>

namespace vistrane {

using HostAddress = std::uint32_t;

#ifdef _WIN32
constexpr std::uintptr_t hostMemoryBase = 0;
#else
extern std::uintptr_t hostMemoryBase;
#endif

template <class T> inline T* HostPointer(HostAddress address) {
    return reinterpret_cast<T*>(hostMemoryBase + address);
}

template <class T> inline T HostRead(HostAddress address) {
    T value;
    std::memcpy(&value, HostPointer<T>(address), sizeof value);
    return value;
}

template <class T> inline void HostWrite(HostAddress address, T value) {
    std::memcpy(HostPointer<T>(address), &value, sizeof value);
}

// The host addresses that several subsystems use. Addresses that one subsystem alone uses are
// defined beside the code that uses them.
namespace HostGame {
constexpr HostAddress hostFrameTime = 0x9259BC;       // float, seconds of the last frame
constexpr HostAddress hostGameSpeed = 0x901B1C;       // float, 1.0 normal, 0.0 frozen
constexpr HostAddress hostHudEnabled = 0x8F374C;      // byte, HUD drawn while nonzero
constexpr HostAddress hostDevicePointer = 0x982BDC;   // IDirect3DDevice9*, null until created
constexpr HostAddress hostWindow = 0x982BF4;          // HWND of the main window
constexpr HostAddress hostCameraUpdate = 0x4700D0;    // thiscall (camera, float* view, float), callee pops
constexpr HostAddress hostLookAt = 0x6CF0A0;          // cdecl (float* out, eye, at, up), each 4 floats
constexpr HostAddress hostMaterialList = 0x91C170;    // head of the circular material list
constexpr HostAddress hostRemoveTireSkids = 0x7451A0; // cdecl, no arguments
} // namespace HostGame

// Host functions the tool calls. In the plug-in they point at the host's own code; in native
// tests the test installs its own functions.
#if defined(__i386__)
#define VISTRANE_CDECL __attribute__((cdecl))
#else
#define VISTRANE_CDECL
#endif
using HostLookAtFunction = void(VISTRANE_CDECL*)(float* out, const float* eye, const float* at,
                                                 const float* up);
using HostVoidFunction = void(VISTRANE_CDECL*)();

struct HostFunctions {
    HostLookAtFunction lookAt;
    HostVoidFunction removeTireSkids;
};
extern HostFunctions hostFunctions;

} // namespace vistrane
