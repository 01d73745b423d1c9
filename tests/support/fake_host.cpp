#include "support/fake_host.h"

#include <sys/mman.h>

#include <cstdlib>

#include "common/platform.h"

namespace vistrane::test {

namespace {

std::uint8_t* arena = nullptr;
HostAddress nextFree = fakeHostHeapStart;

} // namespace

void ResetFakeHost() {
    if (!arena) {
        void* memory =
            mmap(nullptr, fakeHostSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) std::abort();
        arena = static_cast<std::uint8_t*>(memory);
    } else {
        // Gives the pages back; the next touch reads zeros again.
        madvise(arena, fakeHostSize, MADV_DONTNEED);
    }
    hostMemoryBase = reinterpret_cast<std::uintptr_t>(arena);
    platform.hostFunctions = HostFunctions{};
    nextFree = fakeHostHeapStart;
}

HostAddress AllocateHostMemory(std::size_t size) {
    HostAddress address = (nextFree + 15u) & ~15u;
    if (address + size > fakeHostSize) std::abort();
    nextFree = static_cast<HostAddress>(address + size);
    return address;
}

} // namespace vistrane::test
