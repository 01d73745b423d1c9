// The trampoline of a hook, built from the bytes at the start of a 32-bit target function.
//
// The hook overwrites the target's first trampolinePatchSize bytes with a jmp rel32 to the
// detour. The trampoline holds the whole instructions that covered those bytes, moved to the
// trampoline's own address (relative branches re-targeted), followed by a jmp rel32 back to the
// first instruction left in place. Building it is a pure function of the target's address, its
// bytes and the trampoline's address, so it is tested natively on byte buffers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/inline_hook.h"

namespace vistrane {

// Bytes of the jmp rel32 that a hook writes at its target.
constexpr std::size_t trampolinePatchSize = 5;
// Longest trampoline: at most five copied instructions (each widened to at most 15 bytes) and
// the jump back fit with room to spare.
constexpr std::size_t trampolineCodeCapacity = 64;
// Bytes of the target the builder may look at: the last copied instruction starts before byte 5
// and is at most 15 bytes long.
constexpr std::size_t trampolineReadSize = trampolinePatchSize - 1 + 15;
constexpr std::size_t trampolineMaxInstructions = trampolinePatchSize;

// Where one copied instruction went: a thread stopped at target + oldOffset continues at
// trampoline + newOffset.
struct TrampolineMove {
    std::uint8_t oldOffset = 0;
    std::uint8_t newOffset = 0;
};

struct Trampoline {
    std::uint8_t code[trampolineCodeCapacity] = {};
    std::size_t codeSize = 0;
    // Bytes of whole instructions taken from the target. Below trampolinePatchSize only when the
    // target ends early (ret or jmp) and the rest of the patched bytes is int3/nop padding.
    std::size_t copiedLength = 0;
    TrampolineMove moves[trampolineMaxInstructions] = {};
    std::size_t moveCount = 0;
};

// Builds the trampoline for the function at targetAddress, whose first bytes are
// targetBytes[0 .. availableBytes), to be placed at trampolineAddress.
// Returns MH_OK, or MH_ERROR_UNSUPPORTED_FUNCTION (trampoline left empty) when the start of the
// function cannot be moved safely: undecodable bytes, too few bytes, jecxz/loop/xbegin or a
// 16-bit branch, a branch into the replaced bytes, or a function that ends inside them with
// anything but int3/nop after its end.
MH_STATUS BuildTrampoline(std::uint32_t targetAddress, const std::uint8_t* targetBytes,
                          std::size_t availableBytes, std::uint32_t trampolineAddress,
                          Trampoline& trampoline);

} // namespace vistrane
