// Saves in a Windows process: a file is replaced whole by MoveFileExA or not at all, what Save
// replaces is kept in the Backup folder, and the autosave writes and cleans up in the relative
// Tracks folder through the Win32 calls.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "autosave/autosave.h"
#include "common/atomic_file.h"
#include "common/platform.h"
#include "common/platform_files.h"
#include "common/platform_files_win32.h"
#include "common/tool_state.h"
#include "tracks/track_changes.h"
#include "tracks/track_files.h"
#include "tracks/track_manager.h"
#include "test_folder.h"

namespace vistrane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Gives the tests an empty game folder as current directory and fresh module state. The paths in
// the tests are relative, so this folder must be entered before anything is written.
class FilesWin32Test : public ::testing::Test {
  protected:
    void SetUp() override {
        root = test::EnterGameFolder("vistrane-files");
        // A failed assertion here makes GoogleTest skip the test body, so no test writes outside
        // its own folder.
        ASSERT_FALSE(root.empty());
        ResetPlatform();
        // Binding comes after ResetPlatform, so that the file calls set here are the ones the test
        // runs with.
        BindPlatformFiles();
        ResetTrackManager();
        ResetTrackFiles();
        ResetAutosave();
    }
    void TearDown() override {
        ResetPlatform();
        ResetAutosave();
        // Windows does not remove a folder that is a process's current directory, so the test
        // steps out of it before RemoveTree.
        SetCurrentDirectoryA("\\");
        test::RemoveTree(root);
    }
    static Bytes Read(const std::string& path) {
        Bytes bytes;
        ReadWholeFile(path, bytes);
        return bytes;
    }
    // Goes through WriteFileAtomically, so even the files a test sets up take the path of a real
    // save. It returns void because the fatal ASSERT macros need that.
    static void Write(const std::string& path, const Bytes& bytes) {
        ASSERT_TRUE(WriteFileAtomically(path, bytes.data(), bytes.size())) << path;
    }
    // Sorted by byte value so that a test can compare with a fixed list: capitals come first,
    // "Backup" before "shot.bin". Folders are listed too.
    static std::vector<std::string> Names(const char* folder) {
        std::vector<std::string> names;
        platform.listFolder(folder, &names);
        std::sort(names.begin(), names.end());
        return names;
    }
    // Numbers nodes from 1 by the count before the push: the first node gets 1, the second 2. The
    // change is reported last, when the track already holds the node.
    static void AddNode(float x) {
        TrackNode node;
        node.number = static_cast<std::int32_t>(CurrentTrack()->nodes.size()) + 1;
        node.position = {x, 0.0f, 0.0f};
        CurrentTrack()->mode = 0;
        CurrentTrack()->nodes.push_back(node);
        NoteTrackChange();
    }

    std::string root;
};

TEST_F(FilesWin32Test, MoveFileExReplacesAnExistingFileInOneStep) {
    Write("a.bin", {1, 2, 3});
    Write("a.bin", {4, 5});
    EXPECT_EQ(Read("a.bin"), (Bytes{4, 5}));
    EXPECT_EQ(Names("."), (std::vector<std::string>{"a.bin", "scripts"}));
    // The platform's own rename would refuse an existing target.
    Write("b.bin", {6});
    EXPECT_FALSE(ReplaceFilePortable("a.bin", "b.bin"));
    EXPECT_TRUE(platform.replaceFile("a.bin", "b.bin"));
    EXPECT_EQ(Read("b.bin"), (Bytes{4, 5}));
    // A move, not a copy: the source name is gone afterwards.
    EXPECT_EQ(GetFileAttributesA("a.bin"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FilesWin32Test, AFailedWriteOrReplaceLeavesTheOldFileAndNoTemporaryFile) {
    const Bytes old = {'o', 'l', 'd'};
    Bytes fresh(100000, 0x5A);
    // The disk fills up half way through.
    Write("a.bin", old);
    // Writes and reports half of what is asked, 50000 of 100000 bytes, which WriteFileAtomically
    // must take as a failure.
    platform.writeFile = [](std::FILE* file, const void* data, std::size_t size) {
        return std::fwrite(data, 1, size / 2, file);
    };
    EXPECT_FALSE(WriteFileAtomically("a.bin", fresh.data(), fresh.size()));
    EXPECT_EQ(Read("a.bin"), old);
    EXPECT_EQ(Names("."), (std::vector<std::string>{"a.bin", "scripts"}));
    // Brings back the real write, so that the next two failures come from the replacing step.
    BindPlatformFiles();

    // The target is held open by another program that shares no deletion.
    const HANDLE held =
        CreateFileA("a.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(WriteFileAtomically("a.bin", fresh.data(), fresh.size()));
    // Closed before the read-only case, or the open handle could be what causes the refusal there.
    CloseHandle(held);
    EXPECT_EQ(Read("a.bin"), old);
    EXPECT_EQ(Names("."), (std::vector<std::string>{"a.bin", "scripts"}));

    // A read-only target is not replaced either.
    ASSERT_TRUE(SetFileAttributesA("a.bin", FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(WriteFileAtomically("a.bin", fresh.data(), fresh.size()));
    EXPECT_EQ(Read("a.bin"), old);
    EXPECT_EQ(Names("."), (std::vector<std::string>{"a.bin", "scripts"}));
    // A read-only file cannot be deleted, so the attribute goes before TearDown removes the
    // folder.
    SetFileAttributesA("a.bin", FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FilesWin32Test, SaveKeepsWhatItReplacesInTheBackupFolder) {
    AddNode(1.0f);
    ASSERT_TRUE(SaveTrackFile("shot"));
    const Bytes first = Read("scripts\\Vistrane\\Tracks\\shot.bin");
    // 8 bytes for the file plus 48 for each node: 56 with one node, 104 with two.
    EXPECT_EQ(first.size(), 8u + 48u);
    AddNode(2.0f);
    ASSERT_TRUE(SaveTrackFile("shot"));
    EXPECT_EQ(Read("scripts\\Vistrane\\Tracks\\shot.bin").size(), 8u + 48u * 2);
    EXPECT_EQ(Read("scripts\\Vistrane\\Tracks\\Backup\\shot.bin"), first);
    EXPECT_EQ(Names("scripts\\Vistrane\\Tracks"), (std::vector<std::string>{"Backup", "shot.bin"}));
    // Listed by the Load popup, the Backup folder does not load.
    ListTrackFiles();
    const auto backup = std::find(trackPopups.fileList.begin(), trackPopups.fileList.end(), "Backup");
    // Must hold before the subtraction below, which turns the iterator into the list index
    // LoadTrackFile takes.
    ASSERT_NE(backup, trackPopups.fileList.end());
    EXPECT_FALSE(LoadTrackFile(static_cast<std::int32_t>(backup - trackPopups.fileList.begin())));
}

TEST_F(FilesWin32Test, TheClockMovesOnAndTheLocalTimeIsADate) {
    const double start = platform.clockSeconds();
    Sleep(20);
    // Asks for half of the 20 ms slept, leaving room for a coarse timer.
    EXPECT_GT(platform.clockSeconds(), start + 0.01);
    LocalTime now = {};
    platform.localTime(&now);
    SYSTEMTIME system;
    GetLocalTime(&system);
    // LocalTime counts like SYSTEMTIME, with the full year and months from 1, not like the C
    // library's tm.
    EXPECT_EQ(now.year, system.wYear);
    EXPECT_TRUE(now.month >= 1 && now.month <= 12 && now.day >= 1 && now.day <= 31);
    EXPECT_TRUE(now.hour >= 0 && now.hour < 24 && now.minute >= 0 && now.minute < 60);
}

TEST_F(FilesWin32Test, AutosaveWritesIntoTheTracksFolderAndKeepsTenRuns) {
    for (int day = 10; day <= 21; ++day)
        Write("scripts\\Vistrane\\Tracks\\autosave 202611" + std::to_string(day) + "-083000 Track 0.bin",
              {0});
    Write("scripts\\Vistrane\\Tracks\\flyby.bin.7.saving", {0});
    BeginAutosaveRun(true);
    std::vector<std::string> names = Names("scripts\\Vistrane\\Tracks");
    // Twelve runs, days 10 to 21, and one unfinished save were there. Ten names remain, so days 10
    // and 11 and the .saving file are gone.
    ASSERT_EQ(names.size(), 10u);
    EXPECT_EQ(names.front(), "autosave 20261112-083000 Track 0.bin");

    AddNode(1.0f);
    AddNode(2.0f);
    AutosaveStep(1000.0);
    const std::string file = "scripts\\Vistrane\\Tracks\\autosave " + autosave.stamp + " Track 0.bin";
    EXPECT_EQ(Read(file), TrackFileBytes(*CurrentTrack()));
    // The ten runs kept above plus the file of this run: writing it removes no further one.
    EXPECT_EQ(Names("scripts\\Vistrane\\Tracks").size(), 11u);
    // The stamp is the local time of the load.
    LocalTime now = {};
    platform.localTime(&now);
    EXPECT_EQ(autosave.stamp.substr(0, 4), std::to_string(now.year));
}

} // namespace
} // namespace vistrane
