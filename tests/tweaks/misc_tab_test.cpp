#include "tweaks/misc_tab.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "common/platform.h"
#include "common/tool_state.h"
#include "support/fake_host.h"
#include "support/ui_harness.h"

namespace vistrane {
namespace {

using namespace HostTweaks;

int tireSkidCalls = 0;
void CountTireSkidRemoval() {
    ++tireSkidCalls;
}

class MiscTabTest : public ::testing::Test {
  protected:
    void SetUp() override {
        toolState = ToolState{};
        test::ResetFakeHost();
        ResetPlatform();
        tireSkidCalls = 0;
        hostFunctions.removeTireSkids = CountTireSkidRemoval;
        HostWrite<float>(HostGame::hostGameSpeed, 1.0f);
        HostWrite<std::int32_t>(hostForcedLod, 7);
        HostWrite<std::int32_t>(hostForcedLod2, 7);
        timeObject = test::AllocateHostMemory(16);
        HostWrite<HostAddress>(hostTimeObject, timeObject);
        HostWrite<float>(timeObject + timeUpdateRate, 1.5f);
        HostWrite<float>(timeObject + timeOfDay, 0.25f);
        test::StartUi();
        test::SetUiBody(DrawMiscTab);
        test::RunFrame();
    }
    void TearDown() override { test::StopUi(); }
    void PickLod(const char* entry) {
        ASSERT_TRUE(test::Click("##ForceLOD"));
        test::RunFrame();
        ASSERT_TRUE(test::Click(entry)) << entry;
        test::RunFrame();
    }
    HostAddress timeObject = 0;
};

TEST_F(MiscTabTest, PickingALevelOfDetailWritesBothHostValues) {
    struct Case {
        const char* entry;
        std::int32_t written;
    };
    for (const Case& c : {Case{"2", 2}, Case{"0", 0}, Case{"4", 4}, Case{"Default", -1}}) {
        PickLod(c.entry);
        EXPECT_EQ(HostRead<std::int32_t>(hostForcedLod), c.written) << c.entry;
        EXPECT_EQ(HostRead<std::int32_t>(hostForcedLod2), c.written) << c.entry;
    }
}

TEST_F(MiscTabTest, LevelOfDetailIsUntouchedUntilPickedAndTheShownEntryWritesNothing) {
    test::RunFrames(2);
    EXPECT_EQ(HostRead<std::int32_t>(hostForcedLod), 7);
    EXPECT_TRUE(test::TextDrawn("Default"));
    PickLod("Default");
    EXPECT_EQ(HostRead<std::int32_t>(hostForcedLod), 7);
    EXPECT_EQ(HostRead<std::int32_t>(hostForcedLod2), 7);

    PickLod("3");
    EXPECT_EQ(toolState.forceLodIndex, 4);
    HostWrite<std::int32_t>(hostForcedLod, 9);
    PickLod("3");
    EXPECT_EQ(HostRead<std::int32_t>(hostForcedLod), 9);
}

TEST_F(MiscTabTest, HostBytesShowEveryFrameAndAreWrittenByTheBoxes) {
    EXPECT_FALSE(test::FindItem("Draw HUD").checked());
    HostWrite<std::uint8_t>(HostGame::hostHudEnabled, 1); // the HUD hotkey, say
    test::RunFrame();
    EXPECT_TRUE(test::FindItem("Draw HUD").checked());
    ASSERT_TRUE(test::Click("Draw HUD"));
    EXPECT_EQ(HostRead<std::uint8_t>(HostGame::hostHudEnabled), 0);

    ASSERT_TRUE(test::Click("Force rain"));
    EXPECT_EQ(HostRead<std::uint8_t>(hostForceRain), 1);
    ASSERT_TRUE(test::Click("Force rain"));
    EXPECT_EQ(HostRead<std::uint8_t>(hostForceRain), 0);
}

TEST_F(MiscTabTest, GameSpeedSliderIsInertWhileTheOverrideIsOff) {
    HostWrite<float>(HostGame::hostGameSpeed, 0.5f);
    test::RunFrame();
    const test::UiItem slider = test::FindItem("Game speed");
    ASSERT_TRUE(slider.found);
    EXPECT_TRUE(slider.disabled);
    EXPECT_TRUE(test::TextDrawn("0.500"));
    ASSERT_TRUE(test::ClickAt(ImVec2(slider.rect.Min.x + 2, slider.centre().y)));
    EXPECT_FLOAT_EQ(HostRead<float>(HostGame::hostGameSpeed), 0.5f);

    ASSERT_TRUE(test::Click("Override game speed"));
    EXPECT_TRUE(toolState.gameSpeedOverride);
    test::RunFrame();
    EXPECT_FALSE(test::FindItem("Game speed").disabled);
    ASSERT_TRUE(test::ClickAt(ImVec2(slider.rect.Min.x + 2, slider.centre().y)));
    EXPECT_LT(HostRead<float>(HostGame::hostGameSpeed), 0.05f);

    // Switching the override off leaves the speed where it is.
    const float speed = HostRead<float>(HostGame::hostGameSpeed);
    ASSERT_TRUE(test::Click("Override game speed"));
    EXPECT_FALSE(toolState.gameSpeedOverride);
    EXPECT_FLOAT_EQ(HostRead<float>(HostGame::hostGameSpeed), speed);
}

TEST_F(MiscTabTest, RemoveTireSkidsCallsTheHostOncePerPress) {
    HostWrite<float>(HostGame::hostGameSpeed, 0.0f);
    ASSERT_TRUE(test::Click("Remove tire skids"));
    EXPECT_EQ(tireSkidCalls, 1);
    test::RunFrames(3);
    EXPECT_EQ(tireSkidCalls, 1);
    ASSERT_TRUE(test::Click("Remove tire skids"));
    EXPECT_EQ(tireSkidCalls, 2);
    const test::UiItem button = test::FindItem("Remove tire skids");
    EXPECT_FLOAT_EQ(button.rect.GetWidth(), 120.0f);
    EXPECT_FLOAT_EQ(button.rect.GetHeight(), 30.0f);
}

TEST_F(MiscTabTest, TimeAndUpdateRateGoThroughTheTimeObject) {
    EXPECT_TRUE(test::TextDrawn("0.250"));
    EXPECT_TRUE(test::TextDrawn("1.500"));
    EXPECT_TRUE(test::TextDrawn("Update rate"));
    ASSERT_TRUE(test::TypeInto("##Updaterate", "2.75"));
    EXPECT_FLOAT_EQ(HostRead<float>(timeObject + timeUpdateRate), 2.75f);
    EXPECT_FLOAT_EQ(HostRead<float>(timeObject + timeOfDay), 0.25f);

    // The object's address is read every frame.
    const HostAddress other = test::AllocateHostMemory(16);
    HostWrite<float>(other + timeOfDay, 0.875f);
    HostWrite<HostAddress>(hostTimeObject, other);
    test::RunFrame();
    EXPECT_TRUE(test::TextDrawn("0.875"));
}

TEST_F(MiscTabTest, WithoutATimeObjectTheTimeControlsAreInertAndShowZero) {
    HostWrite<HostAddress>(hostTimeObject, 0);
    test::RunFrame();
    const test::UiItem time = test::FindItem("Time");
    ASSERT_TRUE(time.found);
    EXPECT_TRUE(time.disabled);
    EXPECT_TRUE(test::FindItem("##Updaterate").disabled);
    ASSERT_TRUE(test::ClickAt(ImVec2(time.rect.Max.x - 2, time.centre().y)));
    ASSERT_TRUE(test::TypeInto("##Updaterate", "5"));
    EXPECT_EQ(HostRead<std::uint32_t>(0), 0u);
    EXPECT_EQ(HostRead<std::uint32_t>(8), 0u);
    EXPECT_FALSE(test::FindItem("Steer angle").disabled);
}

TEST_F(MiscTabTest, SteerAngleSpansPlusMinusSixty) {
    const test::UiItem slider = test::FindItem("Steer angle");
    ASSERT_TRUE(slider.found);
    ASSERT_TRUE(test::ClickAt(ImVec2(slider.rect.Max.x - 1, slider.centre().y)));
    EXPECT_NEAR(HostRead<float>(hostSteerAngle), 60.0f, 1.0f);
    ASSERT_TRUE(test::ClickAt(ImVec2(slider.rect.Min.x + 1, slider.centre().y)));
    EXPECT_NEAR(HostRead<float>(hostSteerAngle), -60.0f, 1.0f);
}

} // namespace
} // namespace vistrane
