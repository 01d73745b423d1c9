// The Materials tab and its Reset popup, drawn headless.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/tool_state.h"
#include "imgui.h"
#include "materials/material_host.h"
#include "materials/materials_tab.h"
#include "support/fake_host.h"
#include "support/ui_harness.h"

namespace vistrane {
namespace {

using test::MakeMaterialList;

void SetColour(HostAddress record, std::uint32_t offset, float r, float g, float b) {
    HostWrite<float>(record + offset, r);
    HostWrite<float>(record + offset + 4, g);
    HostWrite<float>(record + offset + 8, b);
}

// Whether any vertex drawn in the window's own draw list in the last frame has this colour.
bool ColourDrawn(const char* windowName, ImU32 colour) {
    ImGuiWindow* window = ImGui::FindWindowByName(windowName);
    if (!window) return false;
    for (const ImDrawVert& vertex : window->DrawList->VtxBuffer) {
        if (vertex.col == colour) return true;
    }
    return false;
}

class MaterialsTabTest : public ::testing::TestWithParam<float> {
  protected:
    void SetUp() override {
        toolState = ToolState{};
        test::ResetFakeHost();
        records = MakeMaterialList({{"CarBody", 10}, {"Chrome", 11}, {"Glass", 12}});
        test::StartUi({GetParam()});
        test::SetUiBody(DrawMaterialsTab);
        // The column offsets that the tab sets apply from the second frame of a new UI context.
        test::RunFrames(2);
    }
    void TearDown() override { test::StopUi(); }
    float Scale() const { return GetParam(); }

    std::vector<HostAddress> records;
};

TEST_P(MaterialsTabTest, WithoutSelectionTheListIsShownAndTheEditorIsEmpty) {
    for (const char* name : {"CarBody", "Chrome", "Glass"}) EXPECT_TRUE(test::FindItem(name).found) << name;
    EXPECT_TRUE(test::TextDrawn("Filter:"));
    EXPECT_TRUE(test::FindItem("##Filter").found);
    for (const char* label : {"Save", "Reset", "DiffuseMinLevel", "Diffuse Min", "Metallic"}) {
        EXPECT_FALSE(test::FindItem(label).found) << label;
    }
}

TEST_P(MaterialsTabTest, ClickingANameSelectsItAndShowsTheEditor) {
    ASSERT_TRUE(test::Click("Chrome"));
    test::RunFrame();
    EXPECT_EQ(toolState.selectedMaterial, records[1]);
    EXPECT_EQ(toolState.materialSnapshots.count(11u), 1u);
    for (const char* label :
         {"Save", "Reset", "DiffuseMinLevel", "DiffuseMaxLevel", "EnvmapMinLevel", "EnvmapMaxLevel",
          "SpecularMinLevel", "SpecularMaxLevel", "SpecularPower", "Metallic", "SpecularHotSpot"}) {
        EXPECT_TRUE(test::FindItem(label).found) << label;
    }
    for (const char* label :
         {"Diffuse Min", "Diffuse Max", "Envmap Min", "Envmap Max", "Specular Min", "Specular Max"}) {
        EXPECT_TRUE(test::TextDrawn(label)) << label;
    }
}

TEST_P(MaterialsTabTest, FilterListsOnlyMatchingNames) {
    ASSERT_TRUE(test::TypeInto("##Filter", "CHR"));
    EXPECT_TRUE(test::FindItem("Chrome").found);
    EXPECT_FALSE(test::FindItem("CarBody").found);
    EXPECT_FALSE(test::FindItem("Glass").found);
    EXPECT_STREQ(toolState.materialFilter, "CHR");
}

TEST_P(MaterialsTabTest, LeftColumnAndButtonsKeepTheirPixelSizeAtAnyScale) {
    ASSERT_TRUE(test::Click("Glass"));
    test::RunFrame();
    const test::UiItem save = test::FindItem("Save");
    const test::UiItem reset = test::FindItem("Reset");
    ASSERT_TRUE(save.found);
    ASSERT_TRUE(reset.found);
    EXPECT_FLOAT_EQ(save.rect.GetWidth(), 100.0f);
    EXPECT_FLOAT_EQ(save.rect.GetHeight(), 30.0f);
    EXPECT_FLOAT_EQ(reset.rect.GetWidth(), 100.0f);
    EXPECT_FLOAT_EQ(reset.rect.GetHeight(), 30.0f);
    const ImGuiStyle& style = ImGui::GetStyle();
    // The right column starts 250 pixels after the left one.
    const test::UiItem firstName = test::FindItem("CarBody");
    EXPECT_FLOAT_EQ(save.rect.Min.x - firstName.rect.Min.x, 250.0f);
    EXPECT_FLOAT_EQ(reset.rect.Min.x - save.rect.Max.x, style.ItemSpacing.x + 10.0f * Scale());
}

TEST_P(MaterialsTabTest, NumericFieldWritesTheHostRecord) {
    HostWrite<float>(records[0] + HostMaterial::specularPower, 8.0f);
    ASSERT_TRUE(test::Click("CarBody"));
    test::RunFrame();
    // The item width of 150 pixels holds the text box and its two step buttons.
    const ImGuiStyle& style = ImGui::GetStyle();
    EXPECT_FLOAT_EQ(test::FindItem("Metallic").rect.GetWidth(),
                    150.0f - 2.0f * (18.0f * Scale() + 2.0f * style.FramePadding.y) -
                        2.0f * style.ItemInnerSpacing.x);
    ASSERT_TRUE(test::TypeInto("Metallic", "0.75"));
    EXPECT_EQ(HostRead<float>(records[0] + HostMaterial::metallic), 0.75f);
    EXPECT_EQ(HostRead<float>(records[0] + HostMaterial::specularPower), 8.0f);
    // Nothing is clamped.
    ASSERT_TRUE(test::TypeInto("SpecularHotSpot", "-5"));
    EXPECT_EQ(HostRead<float>(records[0] + HostMaterial::specularHotSpot), -5.0f);
    // The first "+" belongs to DiffuseMinLevel and adds 0.1.
    ASSERT_TRUE(test::Click("+"));
    EXPECT_FLOAT_EQ(HostRead<float>(records[0] + HostMaterial::diffuseMinLevel), 0.1f);
    test::RunFrame();
    // At scale 2 the text box is too narrow for the whole number.
    if (Scale() == 1.0f) {
        EXPECT_TRUE(test::TextDrawn("0.100"));
    }
}

TEST_P(MaterialsTabTest, DiffuseColourGathersItsAlphaFromItsOwnPlace) {
    SetColour(records[1], HostMaterial::diffuseMinColour, 0.125f, 0.25f, 0.375f);
    HostWrite<float>(records[1] + HostMaterial::diffuseMinAlpha, 0.625f);
    HostWrite<float>(records[1] + HostMaterial::diffuseMaxAlpha, 0.875f);
    ASSERT_TRUE(test::Click("Chrome"));
    test::RunFrame();
    // Narrow components drop their "R:" prefixes, so only the numbers are looked for.
    for (const char* text : {"0.125", "0.250", "0.375", "0.625", "0.875"}) {
        EXPECT_TRUE(test::TextDrawn(text)) << text;
    }

    // Ctrl+click turns the alpha component of Diffuse Min (the first alpha field) into a text box.
    const test::UiItem alpha = test::FindItem("##W");
    ASSERT_TRUE(alpha.found);
    ImGui::GetIO().AddKeyEvent(ImGuiMod_Ctrl, true);
    test::RunFrame();
    test::ClickAt(alpha.centre());
    ImGui::GetIO().AddKeyEvent(ImGuiMod_Ctrl, false);
    test::RunFrame();
    test::PressKey(ImGuiKey_A, ImGuiMod_Ctrl);
    test::TypeText("0.5");
    test::PressKey(ImGuiKey_Enter);

    EXPECT_EQ(HostRead<float>(records[1] + HostMaterial::diffuseMinAlpha), 0.5f);
    EXPECT_EQ(HostRead<float>(records[1] + HostMaterial::diffuseMinColour), 0.125f);
    EXPECT_EQ(HostRead<float>(records[1] + HostMaterial::diffuseMinColour + 8), 0.375f);
    EXPECT_EQ(HostRead<float>(records[1] + HostMaterial::diffuseMaxAlpha), 0.875f);
}

TEST_P(MaterialsTabTest, ResetButtonOpensTheResetPopup) {
    ASSERT_TRUE(test::Click("Chrome"));
    test::RunFrame();
    ASSERT_TRUE(test::Click("Reset"));
    EXPECT_TRUE(toolState.resetMaterialPopupOpen);
}

TEST_P(MaterialsTabTest, ResetButtonTurnsRedWhenHoveredAndPressed) {
    ASSERT_TRUE(test::Click("Chrome"));
    test::RunFrame();
    const ImU32 hovered = IM_COL32(220, 3, 1, 170);
    const ImU32 pressed = IM_COL32(220, 3, 1, 255);
    EXPECT_FALSE(ColourDrawn("UI test window", hovered));
    test::MoveMouse(test::FindItem("Reset").centre());
    test::RunFrame();
    EXPECT_TRUE(ColourDrawn("UI test window", hovered));
    test::MouseButton(true);
    test::RunFrame();
    EXPECT_TRUE(ColourDrawn("UI test window", pressed));
    test::MouseButton(false);
    // The Save button keeps the style's colours.
    test::MoveMouse(test::FindItem("Save").centre());
    test::RunFrame();
    EXPECT_FALSE(ColourDrawn("UI test window", hovered));
}

TEST_P(MaterialsTabTest, SaveButtonWritesThePreset) {
    const std::string folder = ::testing::TempDir() + "vistrane_materials_tab_" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    const char* savedFolder = materialFolder;
    materialFolder = folder.c_str();
    ASSERT_TRUE(test::Click("Glass"));
    test::RunFrame();
    ASSERT_TRUE(test::Click("Save"));
    EXPECT_EQ(std::filesystem::file_size(folder + "/Glass.bin"), 176u);
    materialFolder = savedFolder;
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Scales, MaterialsTabTest, ::testing::Values(1.0f, 2.0f));

class ResetMaterialPopupTest : public ::testing::TestWithParam<float> {
  protected:
    void SetUp() override {
        toolState = ToolState{};
        test::ResetFakeHost();
        records = MakeMaterialList({{"Chrome", 11}});
        HostWrite<float>(records[0] + HostMaterial::metallic, 0.5f);
        SelectMaterial(records[0]);
        HostWrite<float>(records[0] + HostMaterial::metallic, 0.9f);
        toolState.resetMaterialPopupOpen = true;
        test::StartUi({GetParam()});
        test::SetUiBody(DrawResetMaterialPopup);
        test::RunFrame();
    }
    void TearDown() override { test::StopUi(); }
    float Scale() const { return GetParam(); }

    std::vector<HostAddress> records;
};

TEST_P(ResetMaterialPopupTest, AsksWithTheNameAndLaysOutItsButtons) {
    EXPECT_TRUE(test::TextDrawn("Are you sure you want to reset Chrome material?"));
    const test::UiItem yes = test::FindItem("Yes");
    const test::UiItem cancel = test::FindItem("Cancel");
    ASSERT_TRUE(yes.found);
    ASSERT_TRUE(cancel.found);
    EXPECT_FLOAT_EQ(yes.rect.GetWidth(), 120.0f * Scale());
    EXPECT_FLOAT_EQ(yes.rect.GetHeight(), 30.0f * Scale());
    EXPECT_FLOAT_EQ(cancel.rect.GetWidth(), 120.0f * Scale());
    EXPECT_FLOAT_EQ(cancel.rect.Min.x - yes.rect.Max.x, ImGui::GetStyle().ItemSpacing.x + 100.0f * Scale());
    EXPECT_FLOAT_EQ(cancel.rect.Min.y, yes.rect.Min.y);
}

TEST_P(ResetMaterialPopupTest, YesRestoresTheFirstSelectionValues) {
    ASSERT_TRUE(test::Click("Yes"));
    EXPECT_EQ(HostRead<float>(records[0] + HostMaterial::metallic), 0.5f);
    EXPECT_FALSE(toolState.resetMaterialPopupOpen);
}

TEST_P(ResetMaterialPopupTest, CancelLeavesTheMaterialAlone) {
    ASSERT_TRUE(test::Click("Cancel"));
    EXPECT_EQ(HostRead<float>(records[0] + HostMaterial::metallic), 0.9f);
    EXPECT_FALSE(toolState.resetMaterialPopupOpen);
}

TEST_P(ResetMaterialPopupTest, YesWithoutSnapshotOnlyCloses) {
    toolState.materialSnapshots.clear();
    ASSERT_TRUE(test::Click("Yes"));
    EXPECT_EQ(HostRead<float>(records[0] + HostMaterial::metallic), 0.9f);
    EXPECT_FALSE(toolState.resetMaterialPopupOpen);
}

INSTANTIATE_TEST_SUITE_P(Scales, ResetMaterialPopupTest, ::testing::Values(1.0f, 2.0f));

} // namespace
} // namespace vistrane
