#include "host/startup.h"

#include <cstring>

#include "common/exception_boundary.h"

namespace vistrane {

std::uint32_t ImageEntryPoint(const void* image) {
    const auto* bytes = static_cast<const std::uint8_t*>(image);
    std::uint32_t headerOffset;
    std::memcpy(&headerOffset, bytes + 0x3C, sizeof headerOffset);
    std::uint32_t entryPoint;
    std::memcpy(&entryPoint, bytes + headerOffset + 0x28, sizeof entryPoint);
    return entryPoint;
}

bool IsSupportedHostImage(const void* image) {
    return ImageEntryPoint(image) == HostStartup::hostSupportedEntryPoint;
}

WritableCode::WritableCode(HostAddress address, std::uint32_t size, const CodeProtection& protection)
    : address(address), size(size), protection(protection) {
    writable = protection.makeWritable(address, size, &previous);
}

WritableCode::~WritableCode() {
    if (writable) protection.restore(address, size, previous);
}

namespace {

// One store of host code bytes under its own protection change.
template <class T> bool WriteCode(HostAddress address, T value, const CodeProtection& protection) {
    const WritableCode code(address, sizeof value, protection);
    if (!code.writable) return false;
    HostWrite<T>(address, value);
    return true;
}

} // namespace

bool WriteNearCall(HostAddress site, HostAddress target, const CodeProtection& protection) {
    const auto originalOpcode = HostRead<std::uint8_t>(site);
    if (!WriteCode<std::uint8_t>(site, 0xE8, protection)) return false;
    const std::uint32_t displacement = target - (site + 5);
    if (WriteCode<std::uint32_t>(site + 1, displacement, protection)) return true;
    WriteCode<std::uint8_t>(site, originalOpcode, protection);
    return false;
}

bool WriteNops(HostAddress site, std::uint32_t count, const CodeProtection& protection) {
    const WritableCode code(site, count, protection);
    if (!code.writable) return false;
    std::memset(HostPointer<std::uint8_t>(site), 0x90, count);
    return true;
}

HostAddress WaitForHostDevice(void (*sleep)(std::uint32_t milliseconds)) {
    HostAddress device;
    do {
        device = HostRead<HostAddress>(HostGame::hostDevicePointer);
        sleep(HostStartup::deviceWaitMilliseconds);
    } while (device == 0);
    return device;
}

void RunSetup(const SetupSteps& steps) noexcept {
    AbsorbExceptions(steps.takeSettings);
    AbsorbExceptions([&steps] {
        steps.patchHost();
        steps.installDetours(WaitForHostDevice(steps.sleep));
    });
}

} // namespace vistrane
