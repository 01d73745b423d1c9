#include <gtest/gtest.h>

#include <string>

#include "settings/settings_file.h"

namespace vistrane {
namespace {

// The plug-in loads the settings file from a static initialiser of its own; whichever order the
// linker gives the objects, the load must not be undone by the settings record's construction.
const char* const earlyPath = "early-start.ini";
std::string pathAfterStart;

// Notes the record once static initialisation is over, before any test resets it.
struct AfterStart : ::testing::Environment {
    void SetUp() override { pathAfterStart = settingsFile.path; }
};

struct EarlyLoad {
    EarlyLoad() {
        LoadSettingsFile(earlyPath);
        ::testing::AddGlobalTestEnvironment(new AfterStart);
    }
} earlyLoad;

TEST(SettingsStart, ALoadDuringStaticInitialisationIsKept) {
    EXPECT_EQ(pathAfterStart, earlyPath);
}

} // namespace
} // namespace vistrane
