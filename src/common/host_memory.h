// Access to the host game process's memory by 32-bit host address.
//
// Every access goes through HostPointer/HostRead/HostWrite. In the plug-in a host address is the
// real address, so these are plain loads and stores. In native builds the same code runs
// against a fake host: hostMemoryBase is the start of a memory region that stands for the host's
// address space, and host addresses (including the 32-bit pointers stored inside host memory)
// are offsets into it. A null link is therefore always tested on the 32-bit value, never on the
// translated pointer. The addresses themselves are in host/host_game.h and beside their users.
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

} // namespace vistrane
