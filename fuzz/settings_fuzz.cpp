// Settings text is outside input: any bytes must parse, and every typed read must return.
#include <cstddef>
#include <cstdint>
#include <string>

#include "settings/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vistrane;
    const std::string text(reinterpret_cast<const char*>(data), size);
    settingsFile.sections = ParseSettingsText(text);
    // Look up whatever the input itself names, and the sections and keys the tool reads.
    for (const auto& [section, keys] : settingsFile.sections) {
        for (const auto& entry : keys) {
            (void)ReadInteger(section, entry.first, 0);
            (void)ReadFloat(section, entry.first, 10.0f);
        }
    }
    (void)ReadInteger("GENERAL", "UseMouseToRotate", 1);
    (void)ReadFloat("CAMERA_SETTINGS", "MoveSpeed", 10.0f);
    (void)ReadInteger("HOTKEYS", "ToggleUI", 0);
    (void)ReadString("general", "UIScale", "1.000000");
    return 0;
}
