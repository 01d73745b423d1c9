// The portable settings writer against the platform's own private-profile writer, for the writes
// the tool makes (the Camera tab's four speeds, the mouse and gamepad flags). What both must do
// alike: the same lines in the same order, every other line byte for byte, and on the written key's
// line the same key and a value that reads the same. The spelling of that line is the writer's
// own: the portable one writes the value text as given (" 1"), the platform's may drop the blank.
// The settings parser must read the written value back.
#include "common/profile_writer.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "common/file_bytes.h"
#include "settings/settings_file.h"
#include "test_folder.h"

namespace vistrane {
namespace {

// One write as the tool makes it: a flag as " 0" or " 1", a speed as a blank and "%f".
struct ToolWrite {
    const char* section;
    const char* key;
    bool flag;
    double value;
};

const ToolWrite toolWrites[] = {
    {"GENERAL", "UseMouseToRotate", true, 0},     {"GENERAL", "UseMouseToRotate", true, 1},
    {"GENERAL", "GamepadInvert", true, 0},        {"GENERAL", "GamepadInvert", true, 1},
    {"CAMERA_SETTINGS", "MoveSpeed", false, 2.5}, {"CAMERA_SETTINGS", "RotationSpeed", false, 37.25},
    {"CAMERA_SETTINGS", "RollSpeed", false, 0.1}, {"CAMERA_SETTINGS", "FovSpeed", false, 10.0},
};

std::string ValueText(const ToolWrite& write) {
    char text[64];
    if (write.flag)
        std::snprintf(text, sizeof text, "%s%d", " ", static_cast<int>(write.value));
    else
        std::snprintf(text, sizeof text, "%s%f", " ", write.value);
    return text;
}

// The settings file as it is shipped: Windows line ends, comment lines, comments after values
// (with ";" and with " //"), every key the tool reads.
const char* const shippedSettings = "; Vistrane settings\r\n"
                                    "; Hotkeys are Windows virtual-key codes; 0 leaves a key unbound.\r\n"
                                    "[CAMERA_SETTINGS]\r\n"
                                    "MoveSpeed=10.0\r\n"
                                    "RotationSpeed=10.0 ; keys, mouse and right stick\r\n"
                                    "RollSpeed=10.0\r\n"
                                    "FovSpeed=10.0 // zoom\r\n"
                                    "[GENERAL]\r\n"
                                    "; mouse-look while the camera is on\r\n"
                                    "UseMouseToRotate=1\r\n"
                                    "GamepadInvert=1 ; stick up looks down\r\n"
                                    "UIScale=1.0\r\n"
                                    "[HOTKEYS]\r\n"
                                    "ToggleUI=0x70 ; F1\r\n"
                                    "ToggleCamera=0x71 ; F2\r\n"
                                    "ToggleHUD=0x72 ; F3\r\n"
                                    "ExitTool=0\r\n"
                                    "ToggleMouseInput=0x73 ; F4\r\n"
                                    "PauseGame=0x74 ; F5\r\n"
                                    "MoveCameraUp=0x45 ; E\r\n"
                                    "MoveCameraDown=0x51 ; Q\r\n"
                                    "MoveCameraLeft=0x41 ; A\r\n"
                                    "MoveCameraRight=0x44 ; D\r\n"
                                    "MoveCameraForward=0x57 ; W\r\n"
                                    "MoveCameraBackward=0x53 ; S\r\n"
                                    "RotateCameraLeft=0x25 ; Left\r\n"
                                    "RotateCameraRight=0x27 ; Right\r\n"
                                    "RotateCameraUp=0x26 ; Up\r\n"
                                    "RotateCameraDown=0x28 ; Down\r\n"
                                    "RollCameraLeft=0x5A ; Z\r\n"
                                    "RollCameraRight=0x43 ; C\r\n"
                                    "IncreaseFOV=0x6B // numpad +\r\n"
                                    "DecreaseFOV=0x6D // numpad -\r\n"
                                    "AddCameraNode=0x75 ; F6\r\n"
                                    "PlayTrack=0x76 ; F7\r\n"
                                    "StopTrack=0x77 ; F8\r\n"
                                    "ToggleChecked=0\r\n"
                                    "ToggleHood=0\r\n"
                                    "ToggleLeftDoor=0\r\n"
                                    "ToggleRightDoor=0\r\n"
                                    "ToggleTrunk=0\r\n"
                                    "ToggleLeftWindow=0\r\n"
                                    "ToggleRightWindow=0\r\n";

// The same file with only its hotkeys: neither section that the tool writes.
const char* const hotkeysOnly = "; Vistrane settings\r\n"
                                "[HOTKEYS]\r\n"
                                "ToggleUI=0x70 ; F1\r\n"
                                "ToggleMouseInput=0x73 ; F4\r\n";

// Both sections, neither holding the keys the tool writes.
const char* const sectionsWithoutTheKeys = "[CAMERA_SETTINGS]\r\n"
                                           "; speeds\r\n"
                                           "[GENERAL]\r\n"
                                           "UIScale=1.0\r\n"
                                           "; end of the general options\r\n"
                                           "[HOTKEYS]\r\n"
                                           "ToggleUI=0x70\r\n";

std::string TrimmedText(const std::string& text) {
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return std::string();
    return text.substr(begin, text.find_last_not_of(" \t") + 1 - begin);
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The file with the written key's line put in one spelling (key, "=", the value without the blanks
// around it): what is left is what the writing rule fixes.
std::string RuleView(const std::string& content, const char* key) {
    std::string view;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        end = end == std::string::npos ? content.size() : end + 1;
        std::string line = content.substr(start, end - start);
        std::string lineEnd;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            lineEnd.insert(lineEnd.begin(), line.back());
            line.pop_back();
        }
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos && SameIgnoringCase(TrimmedText(line.substr(0, equals)), key))
            line = TrimmedText(line.substr(0, equals)) + "=" + TrimmedText(line.substr(equals + 1));
        view += line + lineEnd;
        start = end;
    }
    return view;
}

class SettingsWriterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = test::MakeTestFolder("vistrane-settings");
        ASSERT_FALSE(folder.empty());
        settingsFile = SettingsFile{};
    }
    void TearDown() override {
        for (const std::string& file : files) DeleteFileA(file.c_str());
        RemoveDirectoryA(folder.c_str());
    }

    // A new pair of files with the same content (none: no file), one for each writer. Every case
    // takes new names, so that no writer can answer from what it saw of an earlier file.
    void NewPair(const char* content) {
        ++pair;
        platformPath = folder + "\\platform" + std::to_string(pair) + ".ini";
        portablePath = folder + "\\portable" + std::to_string(pair) + ".ini";
        files.push_back(platformPath);
        files.push_back(portablePath);
        if (content) {
            Put(platformPath, content);
            Put(portablePath, content);
        }
    }

    void WriteBoth(const ToolWrite& write) {
        const std::string value = ValueText(write);
        WritePrivateProfileStringA(write.section, write.key, value.c_str(), platformPath.c_str());
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, platformPath.c_str()); // flush
        WriteProfileStringPortable(write.section, write.key, value.c_str(), portablePath.c_str());
    }

    // The parser reads the written value from the portable writer's file.
    void ExpectReadBack(const ToolWrite& write) {
        LoadSettingsFile(portablePath);
        if (write.flag)
            EXPECT_EQ(ReadInteger(write.section, write.key, -1), static_cast<int>(write.value)) << write.key;
        else
            EXPECT_EQ(ReadFloat(write.section, write.key, -1.0f), static_cast<float>(write.value))
                << write.key;
    }

    static void Put(const std::string& path, const std::string& content) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(content.data(), 1, content.size(), file);
        std::fclose(file);
    }
    static std::string Get(const std::string& path) {
        std::string content;
        return ReadFileBytes(path.c_str(), content) ? content : "<missing>";
    }

    std::string folder, platformPath, portablePath;
    std::vector<std::string> files;
    int pair = 0;
};
TEST_F(SettingsWriterTest, EachWriteOfTheToolGivesTheSameBytes) {
    struct Start {
        const char* name;
        const char* content; // nullptr: no file
    };
    const Start starts[] = {
        {"shipped file", shippedSettings},
        {"no file", nullptr},
        {"file without the sections", hotkeysOnly},
        {"sections without the keys", sectionsWithoutTheKeys},
    };
    for (const Start& start : starts) {
        for (const ToolWrite& write : toolWrites) {
            NewPair(start.content);
            WriteBoth(write);
            const std::string platformBytes = Get(platformPath);
            const std::string portableBytes = Get(portablePath);
            EXPECT_NE(platformBytes, "<missing>") << start.name << ": " << write.key;
            EXPECT_EQ(RuleView(portableBytes, write.key), RuleView(platformBytes, write.key))
                << start.name << ": " << write.key << " =" << ValueText(write);
            // The portable writer's line is the key, "=" and the value text as given.
            EXPECT_NE(portableBytes.find(std::string(write.key) + "=" + ValueText(write) + "\r\n"),
                      std::string::npos)
                << start.name << ": " << portableBytes;
            ExpectReadBack(write);
        }
    }
}

TEST_F(SettingsWriterTest, AllWritesInARowGiveTheSameBytes) {
    for (const char* content : {shippedSettings, static_cast<const char*>(nullptr), hotkeysOnly}) {
        NewPair(content);
        for (const ToolWrite& write : toolWrites) WriteBoth(write);
        std::string portableView = Get(portablePath);
        std::string platformView = Get(platformPath);
        for (const ToolWrite& write : toolWrites) {
            portableView = RuleView(portableView, write.key);
            platformView = RuleView(platformView, write.key);
        }
        EXPECT_EQ(portableView, platformView);
        // Only the last write of each key counts.
        LoadSettingsFile(portablePath);
        EXPECT_EQ(ReadInteger("GENERAL", "UseMouseToRotate", -1), 1);
        EXPECT_EQ(ReadInteger("GENERAL", "GamepadInvert", -1), 1);
        EXPECT_EQ(ReadFloat("CAMERA_SETTINGS", "MoveSpeed", -1.0f), 2.5f);
        EXPECT_EQ(ReadFloat("CAMERA_SETTINGS", "RotationSpeed", -1.0f), 37.25f);
        EXPECT_EQ(ReadFloat("CAMERA_SETTINGS", "RollSpeed", -1.0f), 0.1f);
        EXPECT_EQ(ReadFloat("CAMERA_SETTINGS", "FovSpeed", -1.0f), 10.0f);
    }
}

TEST_F(SettingsWriterTest, TheShippedFileKeepsItsCommentsAndOtherKeys) {
    NewPair(shippedSettings);
    WriteBoth(toolWrites[0]); // UseMouseToRotate = 0
    std::string expected = shippedSettings;
    const std::string before = "UseMouseToRotate=1\r\n";
    expected.replace(expected.find(before), before.size(), "UseMouseToRotate= 0\r\n");
    EXPECT_EQ(Get(portablePath), expected);
    EXPECT_EQ(RuleView(Get(platformPath), "UseMouseToRotate"), RuleView(expected, "UseMouseToRotate"));
}

} // namespace
} // namespace vistrane
