#include <gtest/gtest.h>

#include "settings/settings_file.h"

namespace vistrane {
namespace {

// The plug-in loads the settings file from a static initialiser of its own; whichever order the
// linker gives the objects, the load must not be undone by the settings record's construction.
const char* const earlyPath = "early-start.ini";

struct EarlyLoad {
    EarlyLoad() { LoadSettingsFile(earlyPath); }
} earlyLoad;

TEST(SettingsStart, ALoadDuringStaticInitialisationIsKept) {
    EXPECT_EQ(settingsFile.path, earlyPath);
}

} // namespace
} // namespace vistrane
