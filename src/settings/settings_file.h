// The settings file "HalvrenVistrane.ini" beside the plug-in: read and parsed once while the
// library loads, read through typed look-ups, and written back one value at a time through the
// platform's private-profile writer. Writes never refresh the parsed data.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace vistrane {

using SettingsSection = std::map<std::string, std::string>;

struct SettingsFile {
    std::string path; // full path of the file, fixed at load
    // Section name -> key -> value, all compared byte by byte. Lines before the first header
    // belong to the section with the empty name.
    std::map<std::string, SettingsSection> sections;
};

extern SettingsFile settingsFile;

constexpr const char* settingsFileName = "HalvrenVistrane.ini";

// The folder part of the module's path (up to and including its last path separator) followed by
// the settings file's name.
std::string SettingsPathBesideModule(const std::string& modulePath);

// Splits settings text (newline-separated lines) into sections and keys.
std::map<std::string, SettingsSection> ParseSettingsText(const std::string& text);

// Sets the path and parses the file's content; a missing or unreadable file leaves no sections.
void LoadSettingsFile(const std::string& path);

// The stored value, or defaultText when the section (matched ignoring letter case, first in map
// order) or the key (matched exactly) is missing.
std::string ReadString(const std::string& section, const std::string& key, const std::string& defaultText);
// Hexadecimal after a leading "0x", decimal otherwise, the rest of the text ignored. A value with
// no number at its start, or one outside the 32-bit range, yields the default.
std::int32_t ReadInteger(const std::string& section, const std::string& key, std::int32_t defaultValue);
// The longest leading decimal number of the value; a value with no number at its start gives 0.
float ReadFloat(const std::string& section, const std::string& key, float defaultValue);

// Writes "key=valueText" into the file at settingsFile.path through the platform's writer.
void WriteSetting(const std::string& section, const std::string& key, const std::string& valueText);

} // namespace vistrane
