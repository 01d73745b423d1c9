#include "host/trampoline.h"

#include <Zydis/Decoder.h>

namespace vistrane {
namespace {

constexpr std::uint8_t opcodeJmpRel32 = 0xE9;
constexpr std::uint8_t opcodePushImm32 = 0x68;
constexpr std::uint8_t opcodeInt3 = 0xCC;
constexpr std::uint8_t opcodeNop = 0x90;

// Appends code to the trampoline under construction; remembers an overflow instead of writing
// past the end.
struct CodeWriter {
    Trampoline& trampoline;
    std::uint32_t address;
    bool overflow = false;

    void Byte(std::uint8_t value) {
        if (trampoline.codeSize < trampolineCodeCapacity)
            trampoline.code[trampoline.codeSize++] = value;
        else
            overflow = true;
    }
    void Dword(std::uint32_t value) {
        for (int i = 0; i < 4; ++i) Byte(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    // A rel32 field that ends the instruction being written: relative to the end of the field.
    void Rel32(std::uint32_t destination) {
        const std::uint32_t end = address + static_cast<std::uint32_t>(trampoline.codeSize) + 4;
        Dword(destination - end);
    }
    void JumpTo(std::uint32_t destination) {
        Byte(opcodeJmpRel32);
        Rel32(destination);
    }
};

// The condition code (low nibble) of a jcc rel8 (70+cc) or jcc rel32 (0F 80+cc), or -1.
int ConditionCode(const ZydisDecodedInstruction& instruction) {
    if (instruction.meta.category != ZYDIS_CATEGORY_COND_BR) return -1;
    if (instruction.opcode_map == ZYDIS_OPCODE_MAP_DEFAULT && (instruction.opcode & 0xF0) == 0x70)
        return instruction.opcode & 0x0F;
    if (instruction.opcode_map == ZYDIS_OPCODE_MAP_0F && (instruction.opcode & 0xF0) == 0x80)
        return instruction.opcode & 0x0F;
    return -1;
}

} // namespace

MH_STATUS BuildTrampoline(std::uint32_t targetAddress, const std::uint8_t* targetBytes,
                          std::size_t availableBytes, std::uint32_t trampolineAddress,
                          Trampoline& trampoline) {
    trampoline = Trampoline{};
    ZydisDecoder decoder;
    if (targetBytes == nullptr ||
        ZYAN_FAILED(ZydisDecoderInit(&decoder, ZYDIS_MACHINE_MODE_LONG_COMPAT_32, ZYDIS_STACK_WIDTH_32)))
        return MH_ERROR_UNSUPPORTED_FUNCTION;

    Trampoline built;
    CodeWriter writer{built, trampolineAddress};
    std::uint32_t branchDestinations[trampolineMaxInstructions] = {};
    std::size_t branchCount = 0;
    std::size_t oldPos = 0;
    // Set when control never falls through the last copied instruction (ret, jmp, or a call
    // that returns straight into the target).
    bool ended = false;

    while (oldPos < trampolinePatchSize && !ended) {
        ZydisDecodedInstruction instruction;
        if (oldPos >= availableBytes ||
            ZYAN_FAILED(ZydisDecoderDecodeInstruction(&decoder, nullptr, targetBytes + oldPos,
                                                      availableBytes - oldPos, &instruction)))
            return MH_ERROR_UNSUPPORTED_FUNCTION;

        const std::uint32_t next = targetAddress + static_cast<std::uint32_t>(oldPos + instruction.length);
        built.moves[built.moveCount++] = {static_cast<std::uint8_t>(oldPos),
                                          static_cast<std::uint8_t>(built.codeSize)};

        if (instruction.attributes & ZYDIS_ATTRIB_IS_RELATIVE) {
            // A 16-bit branch truncates EIP and has no faithful wide form.
            if (!instruction.raw.imm[0].is_relative || instruction.operand_width == 16)
                return MH_ERROR_UNSUPPORTED_FUNCTION;
            const std::uint32_t destination =
                next + static_cast<std::uint32_t>(instruction.raw.imm[0].value.s);
            branchDestinations[branchCount++] = destination;
            const int condition = ConditionCode(instruction);
            if (instruction.mnemonic == ZYDIS_MNEMONIC_JMP) {
                writer.JumpTo(destination);
                ended = true;
            } else if (instruction.mnemonic == ZYDIS_MNEMONIC_CALL) {
                // A rel32 call always ends at or after byte 5, so the target's code after it is
                // left in place: push the original return address and jump to the callee. The
                // callee sees the very stack it sees without the hook (a get-PC thunk reads the
                // target's own address) and returns into the target.
                writer.Byte(opcodePushImm32);
                writer.Dword(next);
                writer.JumpTo(destination);
                ended = true;
            } else if (condition >= 0) {
                writer.Byte(0x0F);
                writer.Byte(static_cast<std::uint8_t>(0x80 | condition));
                writer.Rel32(destination);
            } else {
                // jecxz, loop*, xbegin: no wide form to re-target.
                return MH_ERROR_UNSUPPORTED_FUNCTION;
            }
        } else {
            for (std::size_t i = 0; i < instruction.length; ++i) writer.Byte(targetBytes[oldPos + i]);
            ended = instruction.meta.category == ZYDIS_CATEGORY_RET ||
                    instruction.meta.category == ZYDIS_CATEGORY_UNCOND_BR;
        }
        oldPos += instruction.length;
    }

    if (!ended) {
        writer.JumpTo(targetAddress + static_cast<std::uint32_t>(oldPos));
    } else {
        // The function ended inside the bytes the hook overwrites: the rest must be padding
        // that no code runs through.
        for (std::size_t i = oldPos; i < trampolinePatchSize; ++i) {
            if (i >= availableBytes || (targetBytes[i] != opcodeInt3 && targetBytes[i] != opcodeNop))
                return MH_ERROR_UNSUPPORTED_FUNCTION;
        }
    }

    // A branch into the overwritten or copied bytes would land in the middle of the hook's jump.
    const std::size_t replaced = oldPos > trampolinePatchSize ? oldPos : trampolinePatchSize;
    for (std::size_t i = 0; i < branchCount; ++i) {
        if (branchDestinations[i] - targetAddress < replaced) return MH_ERROR_UNSUPPORTED_FUNCTION;
    }
    if (writer.overflow) return MH_ERROR_UNSUPPORTED_FUNCTION;

    built.copiedLength = oldPos;
    trampoline = built;
    return MH_OK;
}

} // namespace vistrane
