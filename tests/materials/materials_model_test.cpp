// The material list walk, the filter, first-selection copies, reset and the preset file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/tool_state.h"
#include "materials/materials_tab.h"
#include "support/fake_host.h"
#include "materials/material_host.h"

namespace vistrane {
namespace {

using test::AllocateHostMemory;
using test::MakeMaterialList;
using test::MaterialEntry;

std::vector<std::string> WalkNames() {
    std::vector<std::string> names;
    ForEachHostMaterial([&](HostAddress record) { names.push_back(ReadMaterialName(record).text); });
    return names;
}

class MaterialsModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::ResetFakeHost();
        toolState = ToolState{};
        folder = std::filesystem::path(::testing::TempDir()) /
                 ("vistrane_materials_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        folderText = folder.string();
        savedFolder = materialFolder;
        materialFolder = folderText.c_str();
    }
    void TearDown() override {
        materialFolder = savedFolder;
        std::filesystem::remove_all(folder);
    }

    std::vector<std::uint8_t> ReadFile(const std::string& name) {
        std::ifstream in(folder / name, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path folder;
    std::string folderText;
    const char* savedFolder = nullptr;
};

TEST_F(MaterialsModelTest, WalkFollowsTheCircularListInOrder) {
    MakeMaterialList({{"CarBody", 1}, {"Chrome", 2}, {"Glass", 3}});
    EXPECT_EQ(WalkNames(), (std::vector<std::string>{"CarBody", "Chrome", "Glass"}));
}

TEST_F(MaterialsModelTest, EmptyListYieldsNoMaterial) {
    HostWrite<HostAddress>(HostGame::hostMaterialList, HostGame::hostMaterialList);
    EXPECT_TRUE(WalkNames().empty());
    // A head that was never filled in (a null link) is treated the same way.
    HostWrite<HostAddress>(HostGame::hostMaterialList, 0);
    EXPECT_TRUE(WalkNames().empty());
}

TEST_F(MaterialsModelTest, NullLinkEndsTheWalk) {
    const std::vector<HostAddress> records = MakeMaterialList({{"A", 1}, {"B", 2}, {"C", 3}});
    HostWrite<HostAddress>(records[1] + HostMaterial::link, 0);
    EXPECT_EQ(WalkNames(), (std::vector<std::string>{"A", "B"}));
}

TEST_F(MaterialsModelTest, ListThatNeverReturnsToItsHeadStopsAtTheBound) {
    // The second record links to the first: the list loops without coming back to the head.
    const std::vector<HostAddress> records = MakeMaterialList({{"A", 1}, {"B", 2}});
    HostWrite<HostAddress>(records[1] + HostMaterial::link, records[0] + HostMaterial::link);
    std::uint32_t visits = 0;
    ForEachHostMaterial([&](HostAddress) { ++visits; });
    EXPECT_EQ(visits, maxHostMaterials);
}

TEST_F(MaterialsModelTest, NameWithoutTerminatorIsCutAtTheField) {
    const std::vector<HostAddress> records = MakeMaterialList({{"", 1}});
    char full[HostMaterial::nameSize];
    std::memset(full, 'x', sizeof full);
    test::WriteHostBytes(records[0] + HostMaterial::name, full, sizeof full);
    // The byte after the field is not part of the name.
    HostWrite<std::uint8_t>(records[0] + HostMaterial::values, 'Y');
    EXPECT_EQ(std::string(ReadMaterialName(records[0]).text), std::string(28, 'x'));
}

TEST_F(MaterialsModelTest, FilterIgnoresCaseAndFindsTheTextAnywhere) {
    struct Case {
        const char* name;
        const char* filter;
        bool matches;
    };
    const Case cases[] = {
        {"CarBody", "", true},          {"", "", true},           {"CarBody", "carbody", true},
        {"CarBody", "BODY", true},      {"CarBody", "rBo", true}, {"CarBody", "C", true},
        {"CarBody", "CarBodyX", false}, {"Car", "Cars", false},   {"CarBody", "Bodie", false},
        {"CarBody", "y", true},         {"", "a", false},         {"Wheel_Rim", "l_r", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MaterialNameMatches(c.name, c.filter), c.matches) << c.name << " / " << c.filter;
    }
}

TEST_F(MaterialsModelTest, CollectKeepsTheMatchingRecordsInListOrder) {
    const std::vector<HostAddress> records =
        MakeMaterialList({{"CarBody", 1}, {"Chrome", 2}, {"Glass", 3}, {"BODY_DAMAGE", 4}, {"", 5}});
    // A name that fills its whole field still takes part, up to the field's end.
    const std::string full = std::string(24, 'z') + "body";
    test::WriteHostBytes(records[2] + HostMaterial::name, full.data(), 28);
    std::vector<HostAddress> shown = {0x1234}; // replaced, not appended to
    CollectHostMaterials("Body", shown);
    EXPECT_EQ(shown, (std::vector<HostAddress>{records[0], records[2], records[3]}));
    CollectHostMaterials("", shown);
    EXPECT_EQ(shown, records);
    CollectHostMaterials("bodyx", shown);
    EXPECT_TRUE(shown.empty());
}

TEST_F(MaterialsModelTest, SnapshotIsTakenAtTheFirstSelectionOnly) {
    const std::vector<HostAddress> records = MakeMaterialList({{"Paint", 77}, {"Glass", 78}});
    HostWrite<float>(records[0] + HostMaterial::metallic, 0.25f);
    SelectMaterial(records[0]);
    EXPECT_EQ(toolState.selectedMaterial, records[0]);
    ASSERT_EQ(toolState.materialSnapshots.count(77u), 1u);

    HostWrite<float>(records[0] + HostMaterial::metallic, 0.9f);
    SelectMaterial(records[1]);
    SelectMaterial(records[0]);
    EXPECT_EQ(toolState.materialSnapshots.size(), 2u);
    float snapshotMetallic;
    std::memcpy(&snapshotMetallic, toolState.materialSnapshots.at(77u).data() + HostMaterial::metallic, 4);
    EXPECT_EQ(snapshotMetallic, 0.25f);

    EXPECT_TRUE(ResetSelectedMaterial());
    EXPECT_EQ(HostRead<float>(records[0] + HostMaterial::metallic), 0.25f);
}

TEST_F(MaterialsModelTest, ResetRestoresTheValuesButNotTheHostWords) {
    const std::vector<HostAddress> records = MakeMaterialList({{"Paint", 5}, {"Glass", 6}});
    for (std::uint32_t i = 0; i < HostMaterial::valueCount; ++i) {
        HostWrite<float>(records[0] + HostMaterial::values + 4 * i, static_cast<float>(i));
    }
    SelectMaterial(records[0]);
    for (std::uint32_t i = 0; i < HostMaterial::valueCount; ++i) {
        HostWrite<float>(records[0] + HostMaterial::values + 4 * i, -1.0f);
    }
    // The host relinks its list after the snapshot: the reset must keep the new links.
    const HostAddress newLink = 0x00ABCDE0;
    HostWrite<HostAddress>(records[0] + HostMaterial::link, newLink);
    HostWrite<HostAddress>(records[0] + 0x08, newLink + 8);

    EXPECT_TRUE(ResetSelectedMaterial());
    for (std::uint32_t i = 0; i < HostMaterial::valueCount; ++i) {
        EXPECT_EQ(HostRead<float>(records[0] + HostMaterial::values + 4 * i), static_cast<float>(i)) << i;
    }
    EXPECT_EQ(HostRead<HostAddress>(records[0] + HostMaterial::link), newLink);
    EXPECT_EQ(HostRead<HostAddress>(records[0] + 0x08), newLink + 8);
}

TEST_F(MaterialsModelTest, ResetWithoutSnapshotChangesNothing) {
    const std::vector<HostAddress> records = MakeMaterialList({{"Paint", 5}});
    EXPECT_FALSE(ResetSelectedMaterial());
    toolState.selectedMaterial = records[0]; // selected without a snapshot
    HostWrite<float>(records[0] + HostMaterial::metallic, 3.0f);
    EXPECT_FALSE(ResetSelectedMaterial());
    EXPECT_EQ(HostRead<float>(records[0] + HostMaterial::metallic), 3.0f);
}

TEST_F(MaterialsModelTest, PresetFileHoldsTheChunkImageOfTheRecord) {
    const std::vector<HostAddress> records = MakeMaterialList({{"Paint", 0xA1B2C3D4u}});
    const HostAddress record = records[0];
    // Bytes after the name's terminator are kept as stored.
    HostWrite<std::uint8_t>(record + HostMaterial::name + 20, 0x5A);
    HostWrite<std::uint32_t>(record + 0x00, 0xDEADBEEF);
    HostWrite<std::uint32_t>(record + 0x10, 0xFEEDFACE);
    for (std::uint32_t i = 0; i < HostMaterial::valueCount; ++i) {
        HostWrite<float>(record + HostMaterial::values + 4 * i, 0.5f * static_cast<float>(i) - 3.0f);
    }
    SelectMaterial(record);
    SaveMaterialPreset();
    const std::vector<std::uint8_t> file = ReadFile("Paint.bin");
    ASSERT_EQ(file.size(), 176u);

    std::vector<std::uint8_t> expected(176);
    const auto word = [&](std::size_t at, std::uint32_t value) { std::memcpy(&expected[at], &value, 4); };
    word(0, 0x00135200);
    word(4, 168);
    word(8, 1);
    word(12, 3);
    word(16, 3);
    word(20, 0xA1B2C3D4u);
    word(24, 3);
    std::memcpy(&expected[28], HostPointer<const std::uint8_t>(record + HostMaterial::name), 28);
    std::memcpy(&expected[56], HostPointer<const std::uint8_t>(record + HostMaterial::values), 120);
    EXPECT_EQ(file, expected);
    EXPECT_EQ(file[28 + 20], 0x5A);
}

TEST_F(MaterialsModelTest, SavingAgainReplacesTheFile) {
    const std::vector<HostAddress> records = MakeMaterialList({{"Paint", 1}});
    SelectMaterial(records[0]);
    {
        std::ofstream big(folder / "Paint.bin", std::ios::binary);
        big << std::string(1000, 'z');
    }
    SaveMaterialPreset();
    HostWrite<float>(records[0] + HostMaterial::specularPower, 42.0f);
    SaveMaterialPreset();
    const std::vector<std::uint8_t> file = ReadFile("Paint.bin");
    ASSERT_EQ(file.size(), 176u);
    float power;
    std::memcpy(&power, &file[8 + HostMaterial::specularPower], 4);
    EXPECT_EQ(power, 42.0f);
}

TEST_F(MaterialsModelTest, SaveWithoutSelectionOrFolderWritesNothing) {
    MakeMaterialList({{"Paint", 1}});
    SaveMaterialPreset();
    EXPECT_TRUE(std::filesystem::is_empty(folder));

    SelectMaterial(FirstHostMaterial());
    const std::string missing = (folder / "missing").string();
    materialFolder = missing.c_str();
    SaveMaterialPreset(); // absorbed: the folder does not exist
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(MaterialsModelTest, NameWithPathCharactersStaysInTheFolder) {
    const std::vector<HostAddress> records = MakeMaterialList({{"../..\\evil:x/y", 1}});
    std::filesystem::create_directories(folder / "sub");
    const std::string sub = (folder / "sub").string();
    materialFolder = sub.c_str();
    SelectMaterial(records[0]);
    SaveMaterialPreset();
    EXPECT_EQ(ReadFile("sub/.._.._evil_x_y.bin").size(), 176u);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        ++entries;
    EXPECT_EQ(entries, 2u); // the folder "sub" and the one preset in it
}

TEST_F(MaterialsModelTest, PresetNameOfTwentyEightCharactersUsesTheWholeField) {
    const std::vector<HostAddress> records = MakeMaterialList({{"", 9}});
    const std::string name(28, 'n');
    test::WriteHostBytes(records[0] + HostMaterial::name, name.data(), 28);
    SelectMaterial(records[0]);
    SaveMaterialPreset();
    EXPECT_EQ(ReadFile(name + ".bin").size(), 176u);
}

} // namespace
} // namespace vistrane
