#include "support/process_state.h"

#include "camera/free_camera.h"
#include "common/platform.h"
#include "common/tool_state.h"
#include "support/fake_host.h"
#include "tracks/track_files.h"
#include "tracks/track_manager.h"

namespace vistrane::test {

void ResetProcessState() {
    toolState = ToolState{};
    freeCamera = FreeCamera{};
    ResetFakeHost();
    ResetPlatform();
    ResetTrackManager();
    ResetTrackFiles();
}

} // namespace vistrane::test
