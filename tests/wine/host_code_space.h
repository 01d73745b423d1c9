// The host's code addresses 0x510000 to 0x700000 (the patched call at 0x516F93, the function
// 0x56FDB0 behind it, the code at 0x6E6CAE), reserved inside the test program's own image as an
// uninitialised, writable and executable section. The test's link puts it there with
// -Wl,--section-start=.hostcode=0x510000 and a fixed image base.
#pragma once

#include <windows.h>

#include <cstdint>

asm(".section .hostcode,\"bwx\"\n"
    ".skip 0x1F0000\n"
    ".text\n");

// The bytes at a host address inside that section, writable; null when the section is not where
// the link should have put it.
inline unsigned char* HostCodeBytes(std::uintptr_t address) {
    MEMORY_BASIC_INFORMATION info = {};
    if (!VirtualQuery(reinterpret_cast<void*>(address), &info, sizeof info)) return nullptr;
    if (info.State != MEM_COMMIT || info.AllocationBase != GetModuleHandleA(nullptr)) return nullptr;
    DWORD previous;
    if (!VirtualProtect(reinterpret_cast<void*>(address), 1, PAGE_EXECUTE_READWRITE, &previous))
        return nullptr;
    return reinterpret_cast<unsigned char*>(address);
}

// Makes the page of a host address read-only code again, as the host's own code is.
inline void ProtectHostCode(std::uintptr_t address) {
    DWORD previous;
    VirtualProtect(reinterpret_cast<void*>(address & ~std::uintptr_t{0xFFF}), 0x1000, PAGE_EXECUTE_READ,
                   &previous);
}
