// Material presets in a Windows process: the plug-in's relative Materials folder, and names that
// must not lead out of it.
#include "materials/materials_tab.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/platform.h"
#include "common/platform_files_win32.h"
#include "common/tool_state.h"
#include "test_folder.h"

namespace vistrane {
namespace {

class MaterialPresetsWin32Test : public ::testing::Test {
  protected:
    void SetUp() override {
        root = test::MakeTestFolder("vistrane-materials");
        ASSERT_FALSE(root.empty());
        ASSERT_TRUE(SetCurrentDirectoryA(root.c_str()));
        // The folders the overlay creates at its first frame.
        ASSERT_TRUE(CreateDirectoryA("scripts", nullptr));
        ASSERT_TRUE(CreateDirectoryA("scripts\\Vistrane", nullptr));
        ASSERT_TRUE(CreateDirectoryA("scripts\\Vistrane\\Materials", nullptr));
        toolState = ToolState{};
        std::memset(record, 0, sizeof record);
        ResetPlatform();
        BindPlatformFiles(); // the plug-in's file calls
    }
    void TearDown() override {
        SetCurrentDirectoryA("\\");
        test::RemoveTree(root);
    }
    // In the plug-in a host address is a plain address of the process: a record of our own
    // stands in for one of the host's.
    void Select(const char* name, std::uint32_t key) {
        std::memcpy(record + HostMaterial::key, &key, 4);
        std::strncpy(reinterpret_cast<char*>(record + HostMaterial::name), name, HostMaterial::nameSize);
        SelectMaterial(static_cast<HostAddress>(reinterpret_cast<std::uintptr_t>(record)));
    }
    static long long FileSize(const char* path) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return -1;
        return static_cast<long long>(data.nFileSizeLow);
    }
    static int CountFiles(const std::string& path) {
        int count = 0;
        WIN32_FIND_DATAA entry;
        const HANDLE search = FindFirstFileA((path + "\\*").c_str(), &entry);
        if (search == INVALID_HANDLE_VALUE) return 0;
        do {
            const std::string name = entry.cFileName;
            if (name == "." || name == "..") continue;
            count += (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? CountFiles(path + "\\" + name) : 1;
        } while (FindNextFileA(search, &entry));
        FindClose(search);
        return count;
    }

    std::string root;
    alignas(16) std::uint8_t record[HostMaterial::size];
};

TEST_F(MaterialPresetsWin32Test, PresetIsWrittenIntoTheMaterialsFolder) {
    EXPECT_STREQ(materialFolder, "scripts\\Vistrane\\Materials");
    Select("CarPaint", 0x1234);
    SaveMaterialPreset();
    EXPECT_EQ(FileSize("scripts\\Vistrane\\Materials\\CarPaint.bin"), 176);
}

TEST_F(MaterialPresetsWin32Test, SavingAgainReplacesThePresetWhole) {
    Select("CarPaint", 0x1234);
    SaveMaterialPreset();
    record[HostMaterial::values] = 0x7F;
    SaveMaterialPreset();
    EXPECT_EQ(FileSize("scripts\\Vistrane\\Materials\\CarPaint.bin"), 176);
    EXPECT_EQ(CountFiles(root), 1);
    std::FILE* file = std::fopen("scripts\\Vistrane\\Materials\\CarPaint.bin", "rb");
    ASSERT_NE(file, nullptr);
    std::uint8_t bytes[176] = {};
    EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, file), sizeof bytes);
    std::fclose(file);
    EXPECT_EQ(bytes[8 + HostMaterial::values], 0x7F);
}

TEST_F(MaterialPresetsWin32Test, NameWithPathCharactersStaysInTheFolder) {
    Select("..\\..\\C:x/y", 7);
    SaveMaterialPreset();
    EXPECT_EQ(FileSize("scripts\\Vistrane\\Materials\\.._.._C_x_y.bin"), 176);
    EXPECT_EQ(CountFiles(root), 1);
}

} // namespace
} // namespace vistrane
