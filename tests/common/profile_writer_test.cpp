#include "common/profile_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/file_bytes.h"

namespace vistrane {
namespace {

class ProfileWriterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path = ::testing::TempDir() + "vistrane_profile_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
        std::remove(path.c_str());
    }
    void TearDown() override { std::remove(path.c_str()); }

    void Put(const std::string& content) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(content.data(), 1, content.size(), file);
        std::fclose(file);
    }
    std::string Get() {
        std::string content;
        return ReadFileBytes(path.c_str(), content) ? content : "<missing>";
    }
    std::string Write(const std::string& initial, const char* section, const char* key, const char* value) {
        Put(initial);
        WriteProfileStringPortable(section, key, value, path.c_str());
        return Get();
    }

    std::string path;
};

const char* const userFile = "; Vistrane settings\r\n"
                             "[GENERAL]\r\n"
                             "; mouse-look on start\r\n"
                             "UseMouseToRotate = 1 ; 1 = on\r\n"
                             "  GamepadInvert=1\r\n"
                             "Unused=keep me\r\n"
                             "\r\n"
                             "[HOTKEYS]\r\n"
                             "ToggleUI=0x2D // Insert\r\n"
                             "ToggleMouseInput=77\r\n";

TEST_F(ProfileWriterTest, RewritesOnlyTheLineOfTheKey) {
    const std::string result = Write(userFile, "GENERAL", "UseMouseToRotate", " 0");
    EXPECT_EQ(result, "; Vistrane settings\r\n"
                      "[GENERAL]\r\n"
                      "; mouse-look on start\r\n"
                      "UseMouseToRotate= 0\r\n"
                      "  GamepadInvert=1\r\n"
                      "Unused=keep me\r\n"
                      "\r\n"
                      "[HOTKEYS]\r\n"
                      "ToggleUI=0x2D // Insert\r\n"
                      "ToggleMouseInput=77\r\n");
}

TEST_F(ProfileWriterTest, MatchesSectionAndKeyIgnoringCaseAndKeepsTheFileSpelling) {
    EXPECT_EQ(Write("[general]\nusemousetorotate=1\n", "GENERAL", "UseMouseToRotate", " 0"),
              "[general]\nusemousetorotate= 0\n");
    EXPECT_EQ(Write("[ GENERAL ]\n  Key  =  1\n", " general ", " KEY ", "2"), "[ GENERAL ]\nKey=2\n");
}

TEST_F(ProfileWriterTest, AddsAMissingKeyAfterTheLastLineOfItsSection) {
    EXPECT_EQ(Write(userFile, "GENERAL", "NewKey", " 7"), "; Vistrane settings\r\n"
                                                          "[GENERAL]\r\n"
                                                          "; mouse-look on start\r\n"
                                                          "UseMouseToRotate = 1 ; 1 = on\r\n"
                                                          "  GamepadInvert=1\r\n"
                                                          "Unused=keep me\r\n"
                                                          "NewKey= 7\r\n"
                                                          "\r\n"
                                                          "[HOTKEYS]\r\n"
                                                          "ToggleUI=0x2D // Insert\r\n"
                                                          "ToggleMouseInput=77\r\n");
    EXPECT_EQ(Write("[A]\nk=1", "A", "n", " 2"), "[A]\nk=1\nn= 2\n");
    EXPECT_EQ(Write("[A]\n[B]\n", "A", "n", "2"), "[A]\nn=2\n[B]\n");
}

TEST_F(ProfileWriterTest, AddsAMissingSectionAtTheEnd) {
    EXPECT_EQ(Write("[GENERAL]\r\nA=1\r\n", "CAMERA_SETTINGS", "MoveSpeed", " 10.000000"),
              "[GENERAL]\r\nA=1\r\n[CAMERA_SETTINGS]\r\nMoveSpeed= 10.000000\r\n");
    EXPECT_EQ(Write("[GENERAL]\nA=1", "X", "k", "v"), "[GENERAL]\nA=1\n[X]\nk=v\n");
}

TEST_F(ProfileWriterTest, CreatesAMissingFile) {
    WriteProfileStringPortable("GENERAL", "UseMouseToRotate", " 1", path.c_str());
    EXPECT_EQ(Get(), "[GENERAL]\r\nUseMouseToRotate= 1\r\n");
}

TEST_F(ProfileWriterTest, ValueRules) {
    struct Case {
        const char* value;
        const char* line;
    };
    const Case cases[] = {
        // The line is the key, "=" and the value text as given, blanks included: a speed written as
        // " 12.500000" gives "MoveSpeed= 12.500000".
        {" 1", "k= 1"},   {"\t 2  ", "k=\t 2  "}, {"", "k="},
        {"   ", "k=   "}, {"a ; b", "k=a ; b"},   {" 12.500000", "k= 12.500000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Write("[A]\nk=old\n", "A", "k", c.value), std::string("[A]\n") + c.line + "\n") << c.value;
    }
}

TEST_F(ProfileWriterTest, FirstSectionAndFirstKeyOfThatName) {
    EXPECT_EQ(Write("[A]\nk=1\nk=2\n", "A", "k", "5"), "[A]\nk=5\nk=2\n");
    EXPECT_EQ(Write("[A]\nx=1\n[a]\nk=1\n", "A", "k", "2"), "[A]\nx=1\nk=2\n[a]\nk=1\n");
    EXPECT_EQ(Write("[A]\nkey2=1\nkey=1\n", "A", "key", "9"), "[A]\nkey2=1\nkey=9\n");
    // A commented-out key is a comment, not the key.
    EXPECT_EQ(Write("[A]\n;k=1\n", "A", "k", "2"), "[A]\n;k=1\nk=2\n");
}

TEST_F(ProfileWriterTest, TheKeysLineTakesTheWrittenFormEvenWhenItReadsTheSameValue) {
    EXPECT_EQ(Write("[A]\n k = 1 \n", "A", "k", " 1"), "[A]\nk= 1\n");
    EXPECT_EQ(Write("[A]\r\nk= 1\r\n; end\r\n", "A", "k", " 1"), "[A]\r\nk= 1\r\n; end\r\n");
}

TEST_F(ProfileWriterTest, KeepsAByteOrderMark) {
    EXPECT_EQ(Write("\xEF\xBB\xBF[GENERAL]\nA=1\n", "GENERAL", "A", " 2"), "\xEF\xBB\xBF[GENERAL]\nA= 2\n");
}

TEST_F(ProfileWriterTest, LinesBeforeTheFirstHeaderFormTheEmptyNamedSection) {
    EXPECT_EQ(Write("k=v\n[A]\nm=1\n", "", "k", "w"), "k=w\n[A]\nm=1\n");
    EXPECT_EQ(Write("[A]\nm=1\n", "", "k", "w"), "k=w\n[A]\nm=1\n");
}

} // namespace
} // namespace vistrane
