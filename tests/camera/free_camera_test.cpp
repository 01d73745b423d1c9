#include "camera/free_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "common/tool_state.h"
#include "support/process_state.h"

namespace vistrane {
namespace {

class FreeCameraTest : public ::testing::Test {
  protected:
    void SetUp() override { test::ResetProcessState(); }
};

void ExpectRows(const Mat4& m, const float (&rows)[16], float tolerance) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m.m[i], rows[i], tolerance) << "row " << i / 4 << " column " << i % 4;
}

TEST_F(FreeCameraTest, ModeNames) {
    EXPECT_STREQ(CameraModeName(0), "Free");
    EXPECT_STREQ(CameraModeName(1), "Attach to car");
    EXPECT_STREQ(CameraModeName(2), "Look at car");
    EXPECT_EQ(CameraModeName(-1), nullptr);
    EXPECT_EQ(CameraModeName(3), nullptr);
}

TEST_F(FreeCameraTest, ResetInAttachToCarPlacesTheCameraBehindTheCar) {
    freeCamera.mode = CameraMode::AttachToCar;
    freeCamera.fov = 70.0f;
    ResetCamera();
    const float rows[16] = {0, -1, 0, 0, 0, 0, -1, 0, 1, 0, 0, 0, -7, 0, 1, 1};
    ExpectRows(freeCamera.transform, rows, 3e-7f);
    EXPECT_NEAR(freeCamera.orientation.x, -0.5f, 1e-7f);
    EXPECT_NEAR(freeCamera.orientation.y, 0.5f, 1e-7f);
    EXPECT_NEAR(freeCamera.orientation.z, -0.5f, 1e-7f);
    EXPECT_NEAR(freeCamera.orientation.w, 0.5f, 1e-7f);
    EXPECT_EQ(freeCamera.fov, 70.0f);
    EXPECT_EQ(freeCamera.mode, CameraMode::AttachToCar);
}

TEST_F(FreeCameraTest, ResetInFreeAndLookAtCarTakesTheGameCameraPosition) {
    ResetCamera(); // no host camera update yet
    EXPECT_EQ(freeCamera.position.x, 0.0f);
    EXPECT_EQ(freeCamera.position.y, 0.0f);
    EXPECT_EQ(freeCamera.position.z, 0.0f);

    toolState.hostCameraWorld.m[12] = 11.0f;
    toolState.hostCameraWorld.m[13] = -22.0f;
    toolState.hostCameraWorld.m[14] = 33.0f;
    for (CameraMode mode : {CameraMode::Free, CameraMode::LookAtCar}) {
        freeCamera.mode = mode;
        ResetCamera();
        EXPECT_EQ(freeCamera.position.x, 11.0f);
        EXPECT_EQ(freeCamera.position.y, -22.0f);
        EXPECT_EQ(freeCamera.position.z, 33.0f);
        EXPECT_EQ(freeCamera.transform.m[12], 11.0f);
    }
}

TEST_F(FreeCameraTest, TranslateByNothingChangesNothingInEveryMode) {
    for (CameraMode mode : {CameraMode::Free, CameraMode::AttachToCar, CameraMode::LookAtCar}) {
        freeCamera = FreeCamera{};
        freeCamera.mode = mode;
        ResetCamera();
        freeCamera.position = {1, 2, 3};
        const FreeCamera before = freeCamera;
        Translate(0.0f, 0.0f);
        EXPECT_EQ(std::memcmp(&before, &freeCamera, sizeof before), 0);
    }
}

TEST_F(FreeCameraTest, TranslateFollowsTheCameraAxesInFreeMode) {
    struct Case {
        float a, b;
        Vec3 expected;
    };
    const Case cases[] = {
        {1, 0, {0, -1, 0}}, // along camera +X = parent -Y
        {0, -1, {1, 0, 0}}, // forwards along camera +Z = parent +X
        {0, 1, {-1, 0, 0}}, // backwards
        {2, -3, {3, -2, 0}},
    };
    for (const Case& c : cases) {
        freeCamera = FreeCamera{};
        ResetCamera();
        Translate(c.a, c.b);
        EXPECT_NEAR(freeCamera.position.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(freeCamera.position.y, c.expected.y, 1e-6f);
        EXPECT_NEAR(freeCamera.position.z, c.expected.z, 1e-6f);
    }
}

TEST_F(FreeCameraTest, TranslateInLookAtCarMovesInTheWorldPlaneWhateverTheOrientation) {
    freeCamera.mode = CameraMode::LookAtCar;
    freeCamera.orientation = NormalizeQuaternion({0.3f, -0.2f, 0.7f, 0.4f});
    freeCamera.position = {1, 2, 3};
    Translate(0.5f, -4.0f);
    EXPECT_EQ(freeCamera.position.x, 1.5f);
    EXPECT_EQ(freeCamera.position.y, -2.0f);
    EXPECT_EQ(freeCamera.position.z, 3.0f);
}

TEST_F(FreeCameraTest, TranslateUsesTheOrientationNotTheStaleTransform) {
    ResetCamera();
    freeCamera.transform = Mat4{}; // stale cache
    Translate(0, -1);
    EXPECT_NEAR(freeCamera.position.x, 1.0f, 1e-6f);
}

TEST_F(FreeCameraTest, YawKeepsTheXAxisHorizontalAndPitchKeepsTheXAxis) {
    ResetCamera();
    const Mat4 start = freeCamera.transform;
    for (int i = 0; i < 50; ++i) Rotate(37.0f, 0.0f, true);
    EXPECT_NEAR(freeCamera.transform.m[2], 0.0f, 1e-6f);   // X axis has no vertical part
    EXPECT_GT(std::fabs(freeCamera.transform.m[0]), 0.1f); // and it did turn

    freeCamera = FreeCamera{};
    ResetCamera();
    for (int i = 0; i < 50; ++i) Rotate(0.0f, 41.0f, true);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(freeCamera.transform.m[i], start.m[i], 1e-6f);
    EXPECT_GT(std::fabs(freeCamera.transform.m[10]), 0.1f); // the view direction tilted
}

TEST_F(FreeCameraTest, RotateSignsAndScale) {
    ResetCamera();
    // Positive yaw turns counter-clockwise seen from above: the view (+X) swings towards +Y.
    Rotate(1000.0f, 0.0f, true); // 10 * 1e-4 * 1000 = 1 radian
    EXPECT_NEAR(freeCamera.transform.m[8], std::cos(1.0f), 2e-6f);
    EXPECT_NEAR(freeCamera.transform.m[9], std::sin(1.0f), 2e-6f);

    freeCamera = FreeCamera{};
    ResetCamera();
    // Positive pitch tilts the view upwards (+Z of the parent).
    Rotate(0.0f, 1000.0f, true);
    EXPECT_NEAR(freeCamera.transform.m[10], std::sin(1.0f), 2e-6f);

    freeCamera = FreeCamera{};
    ResetCamera();
    toolState.rotationSpeed = 20.0f;
    Rotate(500.0f, 0.0f, true); // the speed scales the turn
    EXPECT_NEAR(freeCamera.transform.m[9], std::sin(1.0f), 2e-6f);
}

TEST_F(FreeCameraTest, RotateWithoutRebuildLeavesTheTransformAndRenormalises) {
    ResetCamera();
    freeCamera.orientation = {-1.0f, 1.0f, -1.0f, 1.0f}; // length 2
    const Mat4 before = freeCamera.transform;
    Rotate(0.0f, 0.0f, false);
    EXPECT_EQ(std::memcmp(&before, &freeCamera.transform, sizeof before), 0);
    EXPECT_NEAR(freeCamera.orientation.x, -0.5f, 1e-7f);
    EXPECT_NEAR(freeCamera.orientation.w, 0.5f, 1e-7f);
}

TEST_F(FreeCameraTest, RollTurnsAboutTheViewAxis) {
    ResetCamera();
    Roll(1.5707964f);
    RebuildTransform();
    // Rolling keeps the view direction.
    EXPECT_NEAR(freeCamera.transform.m[8], 1.0f, 1e-6f);
    // A quarter turn about the camera's -Z axis takes its X axis to its old -Y axis: parent +Z.
    EXPECT_NEAR(freeCamera.transform.m[2], 1.0f, 1e-6f);
}

TEST_F(FreeCameraTest, ClampFov) {
    EXPECT_EQ(ClampFov(3.0f), 5.0f);
    EXPECT_EQ(ClampFov(121.0f), 120.0f);
    EXPECT_EQ(ClampFov(60.0f), 60.0f);
    EXPECT_TRUE(std::isnan(ClampFov(std::nanf(""))));
}

TEST_F(FreeCameraTest, ApplyPoseKeepsThePoseUnchangedAndRebuilds) {
    const CameraPose pose = {{1, 2, 3}, {0, 0, 0, 2}, 150.0f};
    ApplyPose(pose);
    EXPECT_EQ(freeCamera.fov, 150.0f);
    EXPECT_EQ(freeCamera.orientation.w, 2.0f);
    EXPECT_EQ(freeCamera.transform.m[13], 2.0f);
    const CameraPose captured = CapturePose();
    EXPECT_EQ(captured.position.z, 3.0f);
    EXPECT_EQ(captured.fov, 150.0f);
}

} // namespace
} // namespace vistrane
