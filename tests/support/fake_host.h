// A fake host address space for native tests: 16 MiB of zeroed memory in which host address A
// lives at hostMemoryBase + A, so that host variables, host records and the 32-bit pointers
// stored inside them work exactly as in the host process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/host_game.h"

namespace vistrane::test {

constexpr std::uint32_t fakeHostSize = 0x1000000;
// Host objects that a test creates (car placements, materials, the time object) are placed from
// here upward, above every fixed host address.
constexpr HostAddress fakeHostHeapStart = 0xC00000;

// Zeroes the whole fake address space, points hostMemoryBase at it, forgets earlier allocations
// and clears platform.hostFunctions.
void ResetFakeHost();

// A zeroed block of host memory, aligned to 16 bytes.
HostAddress AllocateHostMemory(std::size_t size);

inline void WriteHostBytes(HostAddress address, const void* data, std::size_t size) {
    std::memcpy(HostPointer<std::uint8_t>(address), data, size);
}

} // namespace vistrane::test
