#include "host/trampoline.h"

#include <Zydis/Zydis.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace vistrane {
namespace {

constexpr std::uint32_t targetAddress = 0x00456780;
// Far from the target in both directions, so that every rel32 is really recomputed.
constexpr std::uint32_t highTrampoline = 0x7FFE1000;
constexpr std::uint32_t lowTrampoline = 0x00010040;

struct Decoded {
    std::uint32_t offset = 0;
    ZydisMnemonic mnemonic = ZYDIS_MNEMONIC_INVALID;
    std::uint8_t length = 0;
    bool relative = false;
    std::uint32_t destination = 0; // absolute branch destination when relative
    std::uint32_t immediate = 0;   // the first immediate, e.g. the value of a push
};

// Decodes code placed at address into whole instructions, with each branch's absolute target.
std::vector<Decoded> Disassemble(const std::uint8_t* code, std::size_t size, std::uint32_t address) {
    ZydisDecoder decoder;
    ZydisDecoderInit(&decoder, ZYDIS_MACHINE_MODE_LONG_COMPAT_32, ZYDIS_STACK_WIDTH_32);
    std::vector<Decoded> result;
    std::size_t offset = 0;
    while (offset < size) {
        ZydisDecodedInstruction instruction;
        ZydisDecodedOperand operands[ZYDIS_MAX_OPERAND_COUNT];
        if (ZYAN_FAILED(
                ZydisDecoderDecodeFull(&decoder, code + offset, size - offset, &instruction, operands))) {
            ADD_FAILURE() << "undecodable byte at offset " << offset;
            break;
        }
        Decoded d;
        d.offset = static_cast<std::uint32_t>(offset);
        d.mnemonic = instruction.mnemonic;
        d.length = instruction.length;
        d.immediate = static_cast<std::uint32_t>(instruction.raw.imm[0].value.u);
        if (instruction.attributes & ZYDIS_ATTRIB_IS_RELATIVE) {
            ZyanU64 absolute = 0;
            EXPECT_TRUE(ZYAN_SUCCESS(
                ZydisCalcAbsoluteAddress(&instruction, &operands[0], address + offset, &absolute)));
            d.relative = true;
            d.destination = static_cast<std::uint32_t>(absolute);
        }
        result.push_back(d);
        offset += instruction.length;
    }
    return result;
}

std::vector<Decoded> Disassemble(const Trampoline& trampoline, std::uint32_t address) {
    return Disassemble(trampoline.code, trampoline.codeSize, address);
}

MH_STATUS Build(const std::vector<std::uint8_t>& bytes, std::uint32_t trampolineAddress, Trampoline& out) {
    return BuildTrampoline(targetAddress, bytes.data(), bytes.size(), trampolineAddress, out);
}

// A function that falls through its first bytes: the trampoline is the copied instructions, with
// every branch still reaching its original destination, then a jmp to the first byte left.
struct FallThroughCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::size_t copiedLength;
    std::vector<TrampolineMove> moves;
};

class TrampolineFallThrough : public ::testing::TestWithParam<FallThroughCase> {};

TEST_P(TrampolineFallThrough, CopiesWholeInstructionsAndJumpsBack) {
    const FallThroughCase& c = GetParam();
    for (std::uint32_t trampolineAddress : {highTrampoline, lowTrampoline}) {
        Trampoline trampoline;
        ASSERT_EQ(Build(c.bytes, trampolineAddress, trampoline), MH_OK);
        EXPECT_EQ(trampoline.copiedLength, c.copiedLength);
        ASSERT_EQ(trampoline.moveCount, c.moves.size());
        for (std::size_t i = 0; i < c.moves.size(); ++i) {
            EXPECT_EQ(trampoline.moves[i].oldOffset, c.moves[i].oldOffset) << i;
            EXPECT_EQ(trampoline.moves[i].newOffset, c.moves[i].newOffset) << i;
        }

        const std::vector<Decoded> original = Disassemble(c.bytes.data(), c.copiedLength, targetAddress);
        const std::vector<Decoded> moved = Disassemble(trampoline, trampolineAddress);
        ASSERT_EQ(moved.size(), original.size() + 1);
        for (std::size_t i = 0; i < original.size(); ++i) {
            EXPECT_EQ(moved[i].offset, trampoline.moves[i].newOffset);
            EXPECT_EQ(moved[i].mnemonic, original[i].mnemonic) << i;
            EXPECT_EQ(moved[i].relative, original[i].relative) << i;
            if (original[i].relative)
                EXPECT_EQ(moved[i].destination, original[i].destination) << i;
            else
                EXPECT_EQ(moved[i].length, original[i].length) << i;
        }
        const Decoded& back = moved.back();
        EXPECT_EQ(back.mnemonic, ZYDIS_MNEMONIC_JMP);
        EXPECT_EQ(back.length, 5);
        EXPECT_EQ(back.destination, targetAddress + c.copiedLength);
        EXPECT_EQ(back.offset + back.length, trampoline.codeSize);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Prologues, TrampolineFallThrough,
    ::testing::Values(
        // mov edi,edi; push ebp; mov ebp,esp | sub esp,10h
        FallThroughCase{"HotPatchPrologue",
                        {0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x10},
                        5,
                        {{0, 0}, {2, 2}, {3, 3}}},
        // push ebp; mov ebp,esp; sub esp,10h | push esi
        FallThroughCase{
            "FramePrologue", {0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x10, 0x56}, 6, {{0, 0}, {1, 1}, {3, 3}}},
        // test ecx,ecx; jz +10h; lea eax,[ecx+ecx] | ret: the jz becomes 0F 84 rel32
        FallThroughCase{
            "ShortJccWidened", {0x85, 0xC9, 0x74, 0x10, 0x8D, 0x04, 0x09, 0xC3}, 7, {{0, 0}, {2, 2}, {4, 8}}},
        // jnz -80h at the start: a short jcc whose destination lies before the target
        FallThroughCase{
            "ShortJccBackwardOutside", {0x75, 0x80, 0x8B, 0xFF, 0x55, 0x90}, 5, {{0, 0}, {2, 6}, {4, 8}}},
        // test eax,eax; jnz rel32 +1234h
        FallThroughCase{
            "NearJcc", {0x85, 0xC0, 0x0F, 0x85, 0x34, 0x12, 0x00, 0x00, 0x90}, 8, {{0, 0}, {2, 2}}},
        // five one-byte instructions
        FallThroughCase{
            "SingleBytes", {0x50, 0x51, 0x52, 0x53, 0x56, 0x57}, 5, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        // mov eax,[esp+4] (4 bytes) then a 15-byte-class instruction that runs far past byte 5:
        // mov dword [eax+12345678h],87654321h
        FallThroughCase{"LongLastInstruction",
                        {0x8B, 0x44, 0x24, 0x04, 0xC7, 0x80, 0x78, 0x56, 0x34, 0x12, 0x21, 0x43, 0x65, 0x87},
                        14,
                        {{0, 0}, {4, 4}}}),
    [](const ::testing::TestParamInfo<FallThroughCase>& info) { return std::string(info.param.name); });

TEST(Trampoline, ShortJccKeepsItsConditionInTheWideForm) {
    // jb +7: 72 07 -> 0F 82 rel32
    const std::vector<std::uint8_t> bytes = {0x72, 0x07, 0x90, 0x90, 0x90, 0x90};
    Trampoline trampoline;
    ASSERT_EQ(Build(bytes, highTrampoline, trampoline), MH_OK);
    EXPECT_EQ(trampoline.code[0], 0x0F);
    EXPECT_EQ(trampoline.code[1], 0x82);
    EXPECT_EQ(Disassemble(trampoline, highTrampoline)[0].destination, targetAddress + 9);
}

TEST(Trampoline, LeadingJumpsBecomeOneJumpToTheirDestination) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::uint32_t destination;
        std::size_t copiedLength;
    };
    const Case cases[] = {
        // jmp rel32 to 0x00402000 (an import thunk or another tool's hook)
        {{0xE9, 0x7B, 0xB8, 0xFA, 0xFF, 0xCC}, 0x00402000, 5},
        // jmp short +3 over int3 padding
        {{0xEB, 0x03, 0xCC, 0xCC, 0xCC, 0x55}, targetAddress + 5, 2},
        // jmp short -40h, followed by nop padding
        {{0xEB, 0xC0, 0x90, 0x90, 0x90}, targetAddress + 2 - 0x40, 2},
    };
    for (const Case& c : cases) {
        Trampoline trampoline;
        ASSERT_EQ(Build(c.bytes, highTrampoline, trampoline), MH_OK);
        EXPECT_EQ(trampoline.copiedLength, c.copiedLength);
        const std::vector<Decoded> moved = Disassemble(trampoline, highTrampoline);
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_EQ(moved[0].mnemonic, ZYDIS_MNEMONIC_JMP);
        EXPECT_EQ(moved[0].length, 5);
        EXPECT_EQ(moved[0].destination, c.destination);
        ASSERT_EQ(trampoline.moveCount, 1u);
        EXPECT_EQ(trampoline.moves[0].oldOffset, 0);
    }
}

TEST(Trampoline, JumpAfterTheFirstInstructionEndsTheTrampoline) {
    // mov edi,edi; jmp rel32 -> 0x00400000: nothing after the jump is copied or jumped back to
    const std::vector<std::uint8_t> bytes = {0x8B, 0xFF, 0xE9, 0x79, 0x98, 0xFA, 0xFF, 0x55};
    Trampoline trampoline;
    ASSERT_EQ(Build(bytes, lowTrampoline, trampoline), MH_OK);
    EXPECT_EQ(trampoline.copiedLength, 7u);
    const std::vector<Decoded> moved = Disassemble(trampoline, lowTrampoline);
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0].mnemonic, ZYDIS_MNEMONIC_MOV);
    EXPECT_EQ(moved[1].mnemonic, ZYDIS_MNEMONIC_JMP);
    EXPECT_EQ(moved[1].destination, 0x00400000u);
    EXPECT_EQ(trampoline.codeSize, 7u);
}

TEST(Trampoline, IndirectJumpThunkIsCopiedAsItIs) {
    // jmp dword [00402000h], an import thunk: absolute, so the bytes move unchanged
    const std::vector<std::uint8_t> bytes = {0xFF, 0x25, 0x00, 0x20, 0x40, 0x00, 0xCC, 0xCC};
    Trampoline trampoline;
    ASSERT_EQ(Build(bytes, highTrampoline, trampoline), MH_OK);
    EXPECT_EQ(trampoline.copiedLength, 6u);
    ASSERT_EQ(trampoline.codeSize, 6u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 6, trampoline.code));
}

TEST(Trampoline, CallInThePrologueReturnsIntoTheTarget) {
    // push ebp; call +100h | mov ebp,esp
    const std::vector<std::uint8_t> bytes = {0x55, 0xE8, 0x00, 0x01, 0x00, 0x00, 0x8B, 0xEC};
    const std::uint32_t callee = targetAddress + 6 + 0x100;
    for (std::uint32_t trampolineAddress : {highTrampoline, lowTrampoline}) {
        Trampoline trampoline;
        ASSERT_EQ(Build(bytes, trampolineAddress, trampoline), MH_OK);
        EXPECT_EQ(trampoline.copiedLength, 6u);
        const std::vector<Decoded> moved = Disassemble(trampoline, trampolineAddress);
        ASSERT_EQ(moved.size(), 3u);
        EXPECT_EQ(moved[0].mnemonic, ZYDIS_MNEMONIC_PUSH); // push ebp
        EXPECT_EQ(moved[0].length, 1);
        // The callee gets the target's own return address and goes back there.
        EXPECT_EQ(moved[1].mnemonic, ZYDIS_MNEMONIC_PUSH);
        EXPECT_EQ(moved[1].immediate, targetAddress + 6);
        EXPECT_EQ(moved[2].mnemonic, ZYDIS_MNEMONIC_JMP);
        EXPECT_EQ(moved[2].destination, callee);
        ASSERT_EQ(trampoline.moveCount, 2u);
        EXPECT_EQ(trampoline.moves[1].oldOffset, 1);
        EXPECT_EQ(trampoline.moves[1].newOffset, 1);
    }
}

TEST(Trampoline, CallAtTheStartToTheNextInstructionKeepsTheProgramCounterIdiom) {
    // call $+5; pop eax: eax must still receive the target's own address + 5
    const std::vector<std::uint8_t> bytes = {0xE8, 0x00, 0x00, 0x00, 0x00, 0x58};
    Trampoline trampoline;
    ASSERT_EQ(Build(bytes, highTrampoline, trampoline), MH_OK);
    const std::vector<Decoded> moved = Disassemble(trampoline, highTrampoline);
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0].immediate, targetAddress + 5);
    EXPECT_EQ(moved[1].destination, targetAddress + 5);
}

TEST(Trampoline, EndingInsideThePatchIsAcceptedOnlyBeforePadding) {
    // ret; int3 x4: the trampoline is the ret alone
    Trampoline trampoline;
    ASSERT_EQ(Build({0xC3, 0xCC, 0xCC, 0xCC, 0xCC}, highTrampoline, trampoline), MH_OK);
    EXPECT_EQ(trampoline.codeSize, 1u);
    EXPECT_EQ(trampoline.code[0], 0xC3);
    EXPECT_EQ(trampoline.copiedLength, 1u);
    // xor eax,eax; ret; nop nop
    ASSERT_EQ(Build({0x33, 0xC0, 0xC3, 0x90, 0x90}, highTrampoline, trampoline), MH_OK);
    EXPECT_EQ(trampoline.codeSize, 3u);
    EXPECT_EQ(trampoline.copiedLength, 3u);
}

struct RefusedCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
};

class TrampolineRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(TrampolineRefused, LeavesTheTrampolineEmpty) {
    Trampoline trampoline;
    trampoline.codeSize = 7;
    EXPECT_EQ(Build(GetParam().bytes, highTrampoline, trampoline), MH_ERROR_UNSUPPORTED_FUNCTION);
    EXPECT_EQ(trampoline.codeSize, 0u);
    EXPECT_EQ(trampoline.copiedLength, 0u);
    EXPECT_EQ(trampoline.moveCount, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Functions, TrampolineRefused,
    ::testing::Values(RefusedCase{"Jecxz", {0xE3, 0x20, 0x90, 0x90, 0x90, 0x90}},
                      RefusedCase{"Loop", {0x31, 0xC0, 0xE2, 0x20, 0x90, 0x90}},
                      RefusedCase{"Loopne", {0x90, 0xE0, 0x30, 0x90, 0x90, 0x90}},
                      RefusedCase{"Xbegin", {0xC7, 0xF8, 0x10, 0x00, 0x00, 0x00}},
                      RefusedCase{"SixteenBitJump", {0x66, 0xE9, 0x10, 0x00, 0x90, 0x90}},
                      // nop nop; jmp short back to the first nop
                      RefusedCase{"BranchBackToTheStart", {0x90, 0x90, 0xEB, 0xFC, 0x90, 0x90}},
                      // jmp short $ (to its own start)
                      RefusedCase{"BranchToItself", {0xEB, 0xFE, 0xCC, 0xCC, 0xCC}},
                      // jz +1 into the copied nops
                      RefusedCase{"ForwardBranchIntoTheCopy", {0x74, 0x01, 0x90, 0x90, 0x90, 0x90}},
                      // test; jnz rel32 back to byte 1
                      RefusedCase{"NearJccBackIntoTheCopy", {0x85, 0xC0, 0x0F, 0x85, 0xF9, 0xFF, 0xFF, 0xFF}},
                      // jmp short +1 into the padding that the hook's jump overwrites
                      RefusedCase{"JumpIntoTheOverwrittenPadding", {0xEB, 0x01, 0xCC, 0xCC, 0xCC}},
                      // xor eax,eax; ret; then the next function's push ebp; mov ebp,esp
                      RefusedCase{"ShorterThanThePatch", {0x33, 0xC0, 0xC3, 0x55, 0x8B, 0xEC}},
                      // ret with only two bytes known after it
                      RefusedCase{"PaddingCutShort", {0xC3, 0xCC, 0xCC}},
                      // a jmp short to elsewhere followed by code
                      RefusedCase{"LeadingShortJumpBeforeCode", {0xEB, 0x10, 0x55, 0x8B, 0xEC}},
                      // push ebp; mov ebp,esp; then the bytes run out in the middle of sub esp,10h
                      RefusedCase{"TruncatedInstruction", {0x55, 0x8B, 0xEC, 0x83, 0xEC}},
                      RefusedCase{"Undecodable", {0xFF, 0xFF, 0x90, 0x90, 0x90, 0x90}},
                      RefusedCase{"Empty", {}}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST(Trampoline, NullBytesAreRefused) {
    Trampoline trampoline;
    EXPECT_EQ(BuildTrampoline(targetAddress, nullptr, 16, highTrampoline, trampoline),
              MH_ERROR_UNSUPPORTED_FUNCTION);
}

} // namespace
} // namespace vistrane
