// Whole-or-nothing file replacement: whatever step fails, the target keeps its old bytes and no
// temporary file stays in the folder.
#include "common/atomic_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/platform.h"
#include "common/platform_files.h"
#include "support/test_folder.h"

namespace vistrane {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A write that stops half way, as fwrite does when the disk fills up.
std::size_t HalfWrite(std::FILE* file, const void* data, std::size_t size) {
    return WriteFilePortable(file, data, size / 2);
}
bool FailedCommit(std::FILE* file) {
    std::fflush(file);
    return false;
}
bool FailedReplace(const char*, const char*) {
    return false;
}

class AtomicFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetPlatform();
        folder = test::MakeTestFolder("vistrane-atomic");
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override {
        ResetPlatform();
        test::RemoveTree(folder.string());
    }
    std::string Path(const std::string& name) const { return (folder / name).string(); }
    Bytes Read(const std::string& name) const {
        std::ifstream in(folder / name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void Write(const std::string& name, const Bytes& bytes) const {
        std::ofstream out(folder / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<std::string> Names() const { return test::FolderNames(folder); }

    fs::path folder;
};

TEST_F(AtomicFileTest, WritesANewFileAndReplacesAnOldOneWithNothingElseLeft) {
    const Bytes first = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(WriteFileAtomically(Path("x.bin"), first.data(), first.size()));
    EXPECT_EQ(Read("x.bin"), first);
    const Bytes second = {9, 9};
    ASSERT_TRUE(WriteFileAtomically(Path("x.bin"), second.data(), second.size()));
    EXPECT_EQ(Read("x.bin"), second);
    ASSERT_TRUE(WriteFileAtomically(Path("x.bin"), nullptr, 0));
    EXPECT_EQ(Read("x.bin"), Bytes{});
    EXPECT_EQ(Names(), std::vector<std::string>{"x.bin"});
}

TEST_F(AtomicFileTest, AFailedStepLeavesTheOldBytesAndNoTemporaryFile) {
    const struct {
        const char* step;
        void (*breakIt)();
    } cases[] = {
        {"the write stops half way", [] { platform.writeFile = HalfWrite; }},
        {"the flush to disk fails", [] { platform.commitFile = FailedCommit; }},
        {"the replace fails", [] { platform.replaceFile = FailedReplace; }},
    };
    const Bytes old = {'o', 'l', 'd', ' ', 'b', 'y', 't', 'e', 's'};
    Bytes fresh(4096);
    for (std::size_t i = 0; i < fresh.size(); ++i) fresh[i] = static_cast<std::uint8_t>(i * 7);
    for (const auto& c : cases) {
        ResetPlatform();
        Write("x.bin", old);
        c.breakIt();
        EXPECT_FALSE(WriteFileAtomically(Path("x.bin"), fresh.data(), fresh.size())) << c.step;
        EXPECT_EQ(Read("x.bin"), old) << c.step;
        EXPECT_EQ(Names(), std::vector<std::string>{"x.bin"}) << c.step;
        // Without a file before, none after.
        fs::remove(folder / "x.bin");
        EXPECT_FALSE(WriteFileAtomically(Path("x.bin"), fresh.data(), fresh.size())) << c.step;
        EXPECT_TRUE(Names().empty()) << c.step;
    }
}

TEST_F(AtomicFileTest, AFolderThatCannotBeWrittenFailsWithoutAFile) {
    EXPECT_FALSE(WriteFileAtomically(Path("missing/x.bin"), "ab", 2));
    EXPECT_TRUE(Names().empty());
}

TEST_F(AtomicFileTest, TheTemporaryFileWaitsBesideItsTargetUntilReplaceOrDiscard) {
    Write("x.bin", {1});
    TempFile temp;
    ASSERT_TRUE(WriteTempFile(Path("x.bin"), "\x02\x03", 2, temp));
    EXPECT_EQ(fs::path(temp.tempPath).parent_path(), folder);
    EXPECT_TRUE(IsTempFileName(fs::path(temp.tempPath).filename().string())) << temp.tempPath;
    EXPECT_EQ(Read("x.bin"), Bytes{1});
    DiscardTempFile(temp);
    EXPECT_EQ(Names(), std::vector<std::string>{"x.bin"});
    EXPECT_FALSE(ReplaceWithTempFile(temp)); // nothing left to replace with
    EXPECT_EQ(Read("x.bin"), Bytes{1});

    TempFile other;
    ASSERT_TRUE(WriteTempFile(Path("x.bin"), "\x04", 1, other));
    EXPECT_NE(other.tempPath, temp.tempPath); // every temporary file has a name of its own
    ASSERT_TRUE(ReplaceWithTempFile(other));
    EXPECT_EQ(Read("x.bin"), Bytes{4});
    EXPECT_EQ(Names(), std::vector<std::string>{"x.bin"});
}

TEST_F(AtomicFileTest, OnlyTemporaryFilesAreLeftoversToRemove) {
    const struct {
        const char* name;
        bool temporary;
    } names[] = {
        {"x.bin.1.saving", true},   {"Track 0.bin.123.saving", true}, {"a.7.saving", true},
        {"x.bin", false},           {"x.bin.saving", false},          {".1.saving", false},
        {"x.bin.1a.saving", false}, {"x.bin.1.saving.bin", false},    {"notes.2.tmp", false},
    };
    for (const auto& n : names) {
        EXPECT_EQ(IsTempFileName(n.name), n.temporary) << n.name;
        Write(n.name, {1});
    }
    fs::create_directory(folder / "sub.1.saving.d");
    RemoveLeftoverTempFiles(folder.string());
    for (const auto& n : names) EXPECT_EQ(fs::exists(folder / n.name), !n.temporary) << n.name;
    EXPECT_TRUE(fs::exists(folder / "sub.1.saving.d"));
    RemoveLeftoverTempFiles(Path("no such folder")); // nothing to list, nothing happens
}

TEST_F(AtomicFileTest, ReadingTellsAMissingFileFromOneThatCannotBeRead) {
    Write("x.bin", {5, 6, 7});
    Bytes bytes;
    bool missing = true;
    ASSERT_TRUE(ReadWholeFile(Path("x.bin"), bytes, &missing));
    EXPECT_EQ(bytes, (Bytes{5, 6, 7}));
    EXPECT_FALSE(missing);
    EXPECT_FALSE(ReadWholeFile(Path("y.bin"), bytes, &missing));
    EXPECT_TRUE(missing);
    EXPECT_TRUE(bytes.empty());
    fs::create_directory(folder / "folder.bin");
    EXPECT_FALSE(ReadWholeFile(Path("folder.bin"), bytes, &missing));
    EXPECT_FALSE(missing);
}

} // namespace
} // namespace vistrane
