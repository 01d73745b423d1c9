// The platform-free steps of the plug-in's start: recognising the supported host build, writing
// the two host code patches, and waiting for the host's Direct3D 9 device.
#pragma once

#include <cstdint>

#include "host/host_game.h"

namespace vistrane {

namespace HostStartup {
constexpr std::uint32_t hostSupportedEntryPoint = 0x3C4040; // AddressOfEntryPoint of the supported build
constexpr HostAddress hostFilteredCallSite = 0x516F93;   // 5-byte near call, redirected to FilteredHostCall
constexpr HostAddress hostFilteredCallTarget = 0x56FDB0; // what that call reaches while the tool is idle
constexpr HostAddress hostRemovedCode = 0x6E6CAE;        // 7 bytes of host code replaced by NOPs
constexpr std::uint32_t hostRemovedCodeSize = 7;
constexpr std::uint32_t deviceWaitMilliseconds = 1000;
} // namespace HostStartup

// The AddressOfEntryPoint field of a loaded PE image: the header offset is the 32-bit value at
// image + 0x3C, the field lies 0x28 bytes into that header.
std::uint32_t ImageEntryPoint(const void* image);
bool IsSupportedHostImage(const void* image);

// Changes the protection of host code bytes. makeWritable makes exactly [address, address + size)
// readable, writable and executable and stores the protection it replaced; it returns false when
// the change fails. restore puts a stored protection back.
struct CodeProtection {
    bool (*makeWritable)(HostAddress address, std::uint32_t size, std::uint32_t* previous);
    void (*restore)(HostAddress address, std::uint32_t size, std::uint32_t previous);
};

// Host code bytes [address, address + size) made writable for the guard's lifetime: the
// constructor changes their protection, the destructor puts the protection it replaced back.
// When the change fails `writable` is false: the bytes must not be written, and nothing is
// restored.
struct WritableCode {
    WritableCode(HostAddress address, std::uint32_t size, const CodeProtection& protection);
    ~WritableCode();
    WritableCode(const WritableCode&) = delete;
    WritableCode& operator=(const WritableCode&) = delete;

    const HostAddress address;
    const std::uint32_t size;
    const CodeProtection& protection;
    std::uint32_t previous = 0;
    bool writable = false;
};

// Writes a near call at site: the byte 0xE8, then the 32-bit displacement from site + 5 to
// target, each store under its own protection change (1 byte, then 4 bytes). When a protection
// change fails the site keeps its original bytes: a failure on the displacement puts the original
// opcode back, so the host never runs a half-written call. True when the call was written.
bool WriteNearCall(HostAddress site, HostAddress target, const CodeProtection& protection);

// Writes count NOP bytes (0x90) at site under one protection change; nothing when it fails.
bool WriteNops(HostAddress site, std::uint32_t count, const CodeProtection& protection);

// Polls hostDevicePointer: reads it, sleeps, and goes on while the value read before the sleep
// was null, so it always sleeps at least once. Returns the device's host address.
HostAddress WaitForHostDevice(void (*sleep)(std::uint32_t milliseconds));

// The set-up thread's steps after the platform bindings.
struct SetupSteps {
    void (*takeSettings)();                     // the settings into the tool state
    void (*patchHost)();                        // the two host code patches
    void (*sleep)(std::uint32_t milliseconds);  // the wait between two looks for the device
    void (*installDetours)(HostAddress device); // the three detours on the host's device
};

// Runs the steps in that order: settings, patches, the wait for the host's device, the detours.
// No exception leaves it. One while the settings are taken leaves those not yet taken at their
// defaults, and the set-up goes on; one in a later step ends the set-up there (the host runs on
// without the steps not reached).
void RunSetup(const SetupSteps& steps) noexcept;

} // namespace vistrane
