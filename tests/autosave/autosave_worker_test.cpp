// The autosave's own thread against a thread that edits the tracks as the render thread does,
// under the tool's lock; built with ThreadSanitizer this shows that the copy of the tracks is
// taken under the lock and the writing done without it, and that the thread stops when asked.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "autosave/autosave.h"
#include "camera/free_camera.h"
#include "common/platform.h"
#include "common/tool_lock.h"
#include "common/tool_state.h"
#include "support/process_state.h"
#include "support/test_folder.h"
#include "tracks/track_files.h"
#include "tracks/track_manager.h"

namespace vistrane {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class AutosaveWorkerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::ResetProcessState();
        platform.localTime = [](LocalTime* time) { *time = LocalTime{2026, 12, 22, 8, 0, 0}; };
        toolState.cameraEnabled = true;
        folder = test::MakeTestFolder("vistrane-autosave-worker");
        ASSERT_FALSE(folder.empty());
        savedFolder = trackFolder;
        trackFolder = folder.string();
    }
    void TearDown() override {
        StopAutosaveWorker();
        trackFolder = savedFolder;
        test::RemoveTree(folder.string());
    }
    Bytes FileBytes() const {
        std::ifstream in(folder / "autosave 20261222-080000 Track 0.bin", std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Waits (at most ten seconds) until the autosave file holds the current track's bytes.
    bool WaitForTheTrack() const {
        Bytes expected;
        {
            ToolLock lock(ToolMutex());
            expected = TrackFileBytes(*CurrentTrack());
        }
        for (int i = 0; i < 1000; ++i) {
            if (FileBytes() == expected) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    fs::path folder;
    std::string savedFolder;
};

TEST_F(AutosaveWorkerTest, WritesWhatTheOtherThreadRecordedAndStopsWhenAsked) {
    BeginAutosaveRun(true);
    StartAutosaveWorker();
    ASSERT_TRUE(AutosaveWorkerRunning());
    {
        ToolLock lock(ToolMutex());
        AddCameraNode();
        freeCamera.position = {1.0f, 2.0f, 3.0f};
        AddCameraNode();
    }
    ASSERT_TRUE(WaitForTheTrack());
    EXPECT_EQ(FileBytes().size(), 8u + 48u * 2);

    // A second of edits, one every few milliseconds, as frames would make them.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
        {
            ToolLock lock(ToolMutex());
            freeCamera.position = {static_cast<float>(i), 0.0f, 0.0f};
            if (i % 50 == 0) AddCameraNode();
            RecaptureNode(0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(WaitForTheTrack());

    StopAutosaveWorker();
    EXPECT_FALSE(AutosaveWorkerRunning());
    // Stopped, it writes nothing more.
    {
        ToolLock lock(ToolMutex());
        AddCameraNode();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_NE(FileBytes().size(), 8u + 48u * CurrentTrack()->nodes.size());
    // And it starts again.
    StartAutosaveWorker();
    EXPECT_TRUE(WaitForTheTrack());
}

TEST_F(AutosaveWorkerTest, SwitchedOffNoThreadStarts) {
    BeginAutosaveRun(false);
    StartAutosaveWorker();
    EXPECT_FALSE(AutosaveWorkerRunning());
}

} // namespace
} // namespace vistrane
