// The trampoline builder reads the first bytes of a host function. Whatever those bytes, it
// either refuses them or builds a trampoline that does what the original instructions did: every
// copied instruction that is not a branch is the same bytes, every relative branch reaches the
// same absolute target with the same condition, a call returns where the original call returned,
// and the trampoline ends by jumping back to the first instruction left in place.
//
// Input: 4 bytes target address, 4 bytes trampoline address, then the target's bytes.
#include <Zydis/Zydis.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/trampoline.h"

namespace {

struct Decoded {
    ZydisDecodedInstruction instruction;
    ZydisDecodedOperand operands[ZYDIS_MAX_OPERAND_COUNT];
    bool ok;
};

Decoded Decode(const ZydisDecoder& decoder, const std::uint8_t* bytes, std::size_t size) {
    Decoded d{};
    d.ok = ZYAN_SUCCESS(ZydisDecoderDecodeFull(&decoder, bytes, size, &d.instruction, d.operands));
    return d;
}

// The absolute target of a relative branch, or false when the instruction has none.
bool BranchTarget(const Decoded& d, std::uint32_t address, std::uint32_t* target) {
    if (!(d.instruction.attributes & ZYDIS_ATTRIB_IS_RELATIVE)) return false;
    for (std::size_t i = 0; i < d.instruction.operand_count_visible; ++i) {
        const ZydisDecodedOperand& op = d.operands[i];
        if (op.type == ZYDIS_OPERAND_TYPE_IMMEDIATE && op.imm.is_relative) {
            ZyanU64 absolute = 0;
            if (!ZYAN_SUCCESS(ZydisCalcAbsoluteAddress(&d.instruction, &op, address, &absolute)))
                std::abort();
            *target = static_cast<std::uint32_t>(absolute);
            return true;
        }
    }
    return false;
}

std::uint32_t Read32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vistrane;
    if (size < 8) return 0;
    const std::uint32_t targetAddress = Read32(data);
    const std::uint32_t trampolineAddress = Read32(data + 4);
    const std::uint8_t* bytes = data + 8;
    const std::size_t available = size - 8;

    Trampoline trampoline;
    if (BuildTrampoline(targetAddress, bytes, available, trampolineAddress, trampoline) != MH_OK) return 0;
    if (trampoline.codeSize > trampolineCodeCapacity || trampoline.copiedLength > available) std::abort();
    if (trampoline.moveCount == 0 || trampoline.moveCount > trampolineMaxInstructions) std::abort();

    ZydisDecoder decoder;
    ZydisDecoderInit(&decoder, ZYDIS_MACHINE_MODE_LONG_COMPAT_32, ZYDIS_STACK_WIDTH_32);

    bool endsWithTransfer = false;
    std::size_t oldOffset = 0;
    for (std::size_t i = 0; i < trampoline.moveCount; ++i) {
        const TrampolineMove move = trampoline.moves[i];
        if (move.oldOffset != oldOffset || move.newOffset >= trampoline.codeSize) std::abort();
        const Decoded original = Decode(decoder, bytes + oldOffset, available - oldOffset);
        if (!original.ok) std::abort();
        const std::size_t length = original.instruction.length;
        const std::uint32_t originalAddress = targetAddress + static_cast<std::uint32_t>(oldOffset);
        const std::uint8_t* moved = trampoline.code + move.newOffset;
        const std::size_t movedRoom = trampoline.codeSize - move.newOffset;
        const std::uint32_t movedAddress = trampolineAddress + move.newOffset;
        const ZydisMnemonic mnemonic = original.instruction.mnemonic;

        std::uint32_t originalTarget = 0;
        if (!BranchTarget(original, originalAddress, &originalTarget)) {
            if (movedRoom < length || std::memcmp(moved, bytes + oldOffset, length) != 0) std::abort();
            // A return or an absolute/indirect jump ends the code: nothing after it runs.
            endsWithTransfer = original.instruction.meta.category == ZYDIS_CATEGORY_RET ||
                               original.instruction.meta.category == ZYDIS_CATEGORY_UNCOND_BR;
        } else if (mnemonic == ZYDIS_MNEMONIC_CALL) {
            // push <return address>; jmp <callee>
            const Decoded push = Decode(decoder, moved, movedRoom);
            if (!push.ok || push.instruction.mnemonic != ZYDIS_MNEMONIC_PUSH ||
                push.instruction.length != 5 ||
                Read32(moved + 1) != static_cast<std::uint32_t>(originalAddress + length))
                std::abort();
            const Decoded jump = Decode(decoder, moved + 5, movedRoom - 5);
            std::uint32_t movedTarget = 0;
            if (!jump.ok || jump.instruction.mnemonic != ZYDIS_MNEMONIC_JMP ||
                !BranchTarget(jump, movedAddress + 5, &movedTarget) || movedTarget != originalTarget)
                std::abort();
            endsWithTransfer = true;
        } else {
            const Decoded branch = Decode(decoder, moved, movedRoom);
            std::uint32_t movedTarget = 0;
            if (!branch.ok || branch.instruction.mnemonic != mnemonic ||
                !BranchTarget(branch, movedAddress, &movedTarget) || movedTarget != originalTarget)
                std::abort();
            endsWithTransfer = mnemonic == ZYDIS_MNEMONIC_JMP;
        }
        oldOffset += length;
    }
    if (oldOffset != trampoline.copiedLength) std::abort();
    if (trampoline.copiedLength < trampolinePatchSize) {
        // A function shorter than the patch: only padding may follow its end.
        for (std::size_t k = trampoline.copiedLength; k < trampolinePatchSize; ++k)
            if (k >= available || (bytes[k] != 0xCC && bytes[k] != 0x90)) std::abort();
        if (!endsWithTransfer) std::abort();
    }
    if (!endsWithTransfer) {
        // The jump back to the first instruction left in place closes the trampoline.
        if (trampoline.codeSize < 5) std::abort();
        const std::size_t at = trampoline.codeSize - 5;
        const Decoded back = Decode(decoder, trampoline.code + at, 5);
        std::uint32_t backTarget = 0;
        if (!back.ok || back.instruction.mnemonic != ZYDIS_MNEMONIC_JMP ||
            !BranchTarget(back, trampolineAddress + static_cast<std::uint32_t>(at), &backTarget) ||
            backTarget != static_cast<std::uint32_t>(targetAddress + trampoline.copiedLength))
            std::abort();
    }
    return 0;
}
