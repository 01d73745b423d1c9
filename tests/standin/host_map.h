// The stand-in host's fixed addresses, as the plug-in expects to find them, and the counters
// that the fixed-address code keeps (host_image.S).
#pragma once

#include <cstdint>
#include <cstring>

namespace vistrane {

namespace StandinMap {
constexpr std::uint32_t cameraUpdate = 0x4700D0;
constexpr std::uint32_t siteRoutine = 0x516F80;
constexpr std::uint32_t callSite = 0x516F93;
constexpr std::uint32_t siteTarget = 0x56FDB0;
constexpr std::uint32_t lookAt = 0x6CF0A0;
constexpr std::uint32_t sevenByteRoutine = 0x6E6CA0;
constexpr std::uint32_t sevenBytes = 0x6E6CAE;
constexpr std::uint32_t removeTireSkids = 0x7451A0;

constexpr std::uint32_t hudEnabled = 0x8F374C;
constexpr std::uint32_t gameSpeed = 0x901B1C;
constexpr std::uint32_t forcedLod = 0x903384;
constexpr std::uint32_t forcedLod2 = 0x903388;
constexpr std::uint32_t steerAngle = 0x905E20;
constexpr std::uint32_t materialList = 0x91C170;
constexpr std::uint32_t materialRecords = 0x91C200; // the records the list links
constexpr std::uint32_t uiToggleByte = 0x920DE0;
constexpr std::uint32_t frameTime = 0x9259BC;
constexpr std::uint32_t gameState = 0x925E90;
constexpr std::uint32_t devicePointer = 0x982BDC;
constexpr std::uint32_t window = 0x982BF4;
constexpr std::uint32_t stateByte = 0x982C50;
constexpr std::uint32_t mainCamera = 0x986870;
constexpr std::uint32_t cameraView = mainCamera + 0x40; // 16 floats, stored by the update
constexpr std::uint32_t cameraFloatArg = mainCamera + 0x80;
constexpr std::uint32_t cameraFov = mainCamera + 0xC4; // u16, 65535 per 360 degrees
constexpr std::uint32_t mirrorCamera = 0x986A00;       // a second camera the host updates
constexpr std::uint32_t forceRain = 0x9B0A30;
constexpr std::uint32_t carObjectPointer = 0x9B27EC; // game state 3
constexpr std::uint32_t carChainPointer = 0x9B37CC;  // game state 6
constexpr std::uint32_t timeObjectPointer = 0x9B392C;
// Objects that the pointers above lead to, inside the data block.
constexpr std::uint32_t carObject = 0x9B3940; // +0x320 position, +0x330.. rows
constexpr std::uint32_t carChainA = 0x9B3CA0;
constexpr std::uint32_t carChainB = 0x9B3CB0;
// carChainB + 0x34 holds the address of the car matrix.
constexpr std::uint32_t carMatrix = 0x9B3D00;  // 16 floats
constexpr std::uint32_t timeObject = 0x9B3D80; // +0 update rate, +8 time

constexpr std::uint32_t counters = 0x9B3F00;
constexpr std::uint32_t siteCalls = counters + 0x00;
constexpr std::uint32_t siteEcxErrors = counters + 0x04;
constexpr std::uint32_t siteReturnErrors = counters + 0x08;
constexpr std::uint32_t siteStackErrors = counters + 0x0C;
constexpr std::uint32_t sevenByteRuns = counters + 0x10;
constexpr std::uint32_t tireSkidCalls = counters + 0x14;
constexpr std::uint32_t cameraUpdateCalls = counters + 0x18;
} // namespace StandinMap

template <class T> inline T Peek(std::uint32_t address) {
    T value;
    std::memcpy(&value, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address)), sizeof value);
    return value;
}

template <class T> inline void Poke(std::uint32_t address, T value) {
    std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)), &value, sizeof value);
}

} // namespace vistrane
