// The fake host of the native tests for a Windows test program, where host addresses are real
// addresses: the host's data addresses and the fake host's heap are one uninitialised, writable
// section of the program's own image, which the link puts at 0x8F3000 (see playback.cmake).
#include "support/fake_host.h"

#include <cstdlib>
#include <cstring>

#include "common/platform.h"

asm(".section .hostdata,\"bw\"\n"
    ".skip 0x40D000\n" // 0x8F3000 up to 0xD00000: the host's variables, then the heap from 0xC00000
    ".text\n");

namespace vistrane::test {

namespace {

constexpr HostAddress hostDataStart = 0x8F3000;
constexpr HostAddress hostDataEnd = 0xD00000;
HostAddress nextFree = fakeHostHeapStart;

} // namespace

void ResetFakeHost() {
    std::memset(HostPointer<void>(hostDataStart), 0, hostDataEnd - hostDataStart);
    platform.hostFunctions = HostFunctions{};
    nextFree = fakeHostHeapStart;
}

HostAddress AllocateHostMemory(std::size_t size) {
    HostAddress address = (nextFree + 15u) & ~15u;
    if (address + size > hostDataEnd) std::abort();
    nextFree = static_cast<HostAddress>(address + size);
    return address;
}

} // namespace vistrane::test
