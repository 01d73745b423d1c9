#include "host/startup.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "support/fake_host.h"

namespace vistrane {
namespace {

using test::ResetFakeHost;
using test::WriteHostBytes;

// A PE image as the loader maps it: the header offset at 0x3C, the entry point 0x28 into the header.
std::vector<std::uint8_t> ImageWithEntryPoint(std::uint32_t headerOffset, std::uint32_t entryPoint) {
    std::vector<std::uint8_t> image(0x400, 0);
    image[0] = 'M';
    image[1] = 'Z';
    std::memcpy(&image[0x3C], &headerOffset, 4);
    std::memcpy(&image[headerOffset], "PE\0\0", 4);
    std::memcpy(&image[headerOffset + 0x28], &entryPoint, 4);
    return image;
}

TEST(HostImageCheck, AcceptsOnlyTheSupportedEntryPoint) {
    const struct {
        std::uint32_t headerOffset;
        std::uint32_t entryPoint;
        bool supported;
    } cases[] = {
        {0x80, 0x3C4040, true}, {0x100, 0x3C4040, true},   {0xF8, 0x3C4041, false}, {0x80, 0x3C403F, false},
        {0x80, 0x0, false},     {0x80, 0xFF3C4040, false}, {0x80, 0x4040, false},
    };
    for (const auto& c : cases) {
        const auto image = ImageWithEntryPoint(c.headerOffset, c.entryPoint);
        EXPECT_EQ(ImageEntryPoint(image.data()), c.entryPoint);
        EXPECT_EQ(IsSupportedHostImage(image.data()), c.supported)
            << std::hex << "entry point 0x" << c.entryPoint << " header at 0x" << c.headerOffset;
    }
}

// Protection changes as the patch code asks for them; call number failAt (1-based) fails.
struct ProtectionCall {
    bool restore;
    HostAddress address;
    std::uint32_t size;
    std::uint32_t protection;
    bool operator==(const ProtectionCall& o) const {
        return restore == o.restore && address == o.address && size == o.size && protection == o.protection;
    }
};
std::vector<ProtectionCall> protectionCalls;
int makeWritableCount = 0;
int failAt = 0;
constexpr std::uint32_t readExecute = 0x20;

bool FakeMakeWritable(HostAddress address, std::uint32_t size, std::uint32_t* previous) {
    ++makeWritableCount;
    protectionCalls.push_back({false, address, size, 0});
    if (makeWritableCount == failAt) return false;
    *previous = readExecute;
    return true;
}
void FakeRestore(HostAddress address, std::uint32_t size, std::uint32_t previous) {
    protectionCalls.push_back({true, address, size, previous});
}
const CodeProtection fakeProtection = {FakeMakeWritable, FakeRestore};

class CodePatch : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetFakeHost();
        protectionCalls.clear();
        makeWritableCount = 0;
        failAt = 0;
        WriteHostBytes(site, original.data(), original.size());
    }
    std::array<std::uint8_t, 5> SiteBytes() const {
        std::array<std::uint8_t, 5> bytes;
        std::memcpy(bytes.data(), HostPointer<std::uint8_t>(site), bytes.size());
        return bytes;
    }
    static constexpr HostAddress site = HostStartup::hostFilteredCallSite;
    // The host's own call there: E8 and a displacement to 0x56FDB0.
    const std::array<std::uint8_t, 5> original = {0xE8, 0x18, 0x8E, 0x05, 0x00};
};

TEST_F(CodePatch, NearCallStoresOpcodeThenDisplacementEachUnderItsOwnProtection) {
    const HostAddress target = 0x10001230;
    ASSERT_TRUE(WriteNearCall(site, target, fakeProtection));
    // target - (0x516F93 + 5) = 0x0FAEA298, little-endian.
    const std::array<std::uint8_t, 5> expected = {0xE8, 0x98, 0xA2, 0xAE, 0x0F};
    EXPECT_EQ(SiteBytes(), expected);
    const std::vector<ProtectionCall> calls = {{false, site, 1, 0},
                                               {true, site, 1, readExecute},
                                               {false, site + 1, 4, 0},
                                               {true, site + 1, 4, readExecute}};
    EXPECT_EQ(protectionCalls, calls);
}

TEST_F(CodePatch, NearCallToALowerAddressWrapsTheDisplacement) {
    ASSERT_TRUE(WriteNearCall(site, 0x401000, fakeProtection));
    std::int32_t displacement;
    std::memcpy(&displacement, HostPointer<std::uint8_t>(site + 1), 4);
    EXPECT_EQ(displacement, 0x401000 - (0x516F93 + 5));
}

TEST_F(CodePatch, NearCallIsSkippedWhenTheOpcodeCannotBeUnprotected) {
    failAt = 1;
    EXPECT_FALSE(WriteNearCall(site, 0x10001230, fakeProtection));
    EXPECT_EQ(SiteBytes(), original);
    EXPECT_EQ(protectionCalls.size(), 1u); // nothing to restore after a failed change
}

TEST_F(CodePatch, FailedDisplacementProtectionPutsTheOriginalOpcodeBack) {
    HostWrite<std::uint8_t>(site, 0xE9); // an opcode that differs from the one the patch writes
    failAt = 2;
    EXPECT_FALSE(WriteNearCall(site, 0x10001230, fakeProtection));
    std::array<std::uint8_t, 5> expected = original;
    expected[0] = 0xE9;
    EXPECT_EQ(SiteBytes(), expected);
    const std::vector<ProtectionCall> calls = {{false, site, 1, 0},
                                               {true, site, 1, readExecute},
                                               {false, site + 1, 4, 0},
                                               {false, site, 1, 0},
                                               {true, site, 1, readExecute}};
    EXPECT_EQ(protectionCalls, calls);
}

TEST_F(CodePatch, NopsReplaceExactlySevenBytesUnderOneProtectionChange) {
    const HostAddress nops = HostStartup::hostRemovedCode;
    const std::uint8_t before[9] = {0xAA, 0x8B, 0x0D, 0x10, 0x20, 0x30, 0x00, 0xFF, 0xBB};
    WriteHostBytes(nops - 1, before, sizeof before);
    ASSERT_TRUE(WriteNops(nops, HostStartup::hostRemovedCodeSize, fakeProtection));
    const std::uint8_t expected[9] = {0xAA, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0xBB};
    EXPECT_EQ(std::memcmp(HostPointer<std::uint8_t>(nops - 1), expected, sizeof expected), 0);
    const std::vector<ProtectionCall> calls = {{false, nops, 7, 0}, {true, nops, 7, readExecute}};
    EXPECT_EQ(protectionCalls, calls);
}

TEST_F(CodePatch, NopsAreSkippedWhenTheProtectionChangeFails) {
    const HostAddress nops = HostStartup::hostRemovedCode;
    const std::uint8_t before[7] = {0x8B, 0x0D, 0x10, 0x20, 0x30, 0x00, 0xFF};
    WriteHostBytes(nops, before, sizeof before);
    failAt = 1;
    EXPECT_FALSE(WriteNops(nops, HostStartup::hostRemovedCodeSize, fakeProtection));
    EXPECT_EQ(std::memcmp(HostPointer<std::uint8_t>(nops), before, sizeof before), 0);
}

// The host creates its device while the set-up thread sleeps: deviceAfterSleep is the sleep
// during which it appears.
int sleeps = 0;
int deviceAfterSleep = 0;
std::uint32_t lastSleep = 0;
void FakeSleep(std::uint32_t milliseconds) {
    ++sleeps;
    lastSleep = milliseconds;
    if (sleeps == deviceAfterSleep) HostWrite<HostAddress>(HostGame::hostDevicePointer, 0x00C01000);
}

TEST(DeviceWait, SleepsOnceMoreAfterTheDeviceAppears) {
    const struct {
        bool existsAtStart;
        int appearsDuringSleep;
        int expectedSleeps;
    } cases[] = {{true, 0, 1}, {false, 1, 2}, {false, 3, 4}};
    for (const auto& c : cases) {
        ResetFakeHost();
        sleeps = 0;
        deviceAfterSleep = c.appearsDuringSleep;
        if (c.existsAtStart) HostWrite<HostAddress>(HostGame::hostDevicePointer, 0x00C01000);
        EXPECT_EQ(WaitForHostDevice(FakeSleep), 0x00C01000u);
        EXPECT_EQ(sleeps, c.expectedSleeps);
        EXPECT_EQ(lastSleep, 1000u);
    }
}

} // namespace
} // namespace vistrane
