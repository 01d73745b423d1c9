#include "settings/settings_file.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "common/ascii_text.h"
#include "common/file_bytes.h"
#include "common/load_order.h"
#include "common/platform.h"

namespace vistrane {

// Built before every ordinary static initialiser, so that the plug-in's start-up may load the file
// from its own static initialisation (common/load_order.h).
SettingsFile settingsFile VISTRANE_LOAD_STEP(2);

namespace {

// isspace of the C library in the default locale, without its undefined behaviour for bytes
// above 0x7F.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    const char lower = LowerAscii(c);
    if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
    return 99;
}

void StripByteOrderMarks(std::string& text) {
    while (text.size() > 2 && static_cast<unsigned char>(text[0]) == 0xEF &&
           static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF) {
        text.erase(0, 3);
    }
}

void StripLeading(std::string& text) {
    std::size_t begin = 0;
    while (begin < text.size() && IsSpace(text[begin])) ++begin;
    text.erase(0, begin);
}

void StripTrailing(std::string& text) {
    std::size_t end = text.size();
    while (end > 0 && IsSpace(text[end - 1])) --end;
    text.erase(end);
}

void Trim(std::string& text) {
    StripByteOrderMarks(text);
    StripLeading(text);
    StripTrailing(text);
}

// strtol's rules for one base: leading whitespace, an optional sign, in base 16 an optional "0x",
// then the longest run of digits. False when there is no digit or the value leaves 32 bits.
bool ParseInteger(const std::string& text, int base, std::int32_t& result) {
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (base == 16 && i + 2 < text.size() && text[i] == '0' && LowerAscii(text[i + 1]) == 'x' &&
        DigitValue(text[i + 2]) < 16) {
        i += 2;
    }
    const std::int64_t limit = std::int64_t{1} << 32;
    std::int64_t magnitude = 0;
    bool anyDigit = false;
    for (; i < text.size() && DigitValue(text[i]) < base; ++i) {
        anyDigit = true;
        if (magnitude < limit) magnitude = magnitude * base + DigitValue(text[i]);
    }
    if (!anyDigit) return false;
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    result = static_cast<std::int32_t>(value);
    return true;
}

// The longest leading decimal floating-point number (atof's rules without its infinity, NaN and
// hexadecimal forms); 0 when there is none.
double ParseDecimal(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return 0.0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j])) ++j;
            i = j;
        }
    }
    const std::string number = text.substr(start, i - start);
    return std::strtod(number.c_str(), nullptr);
}

} // namespace

std::string SettingsPathBesideModule(const std::string& modulePath) {
    const std::size_t separator = modulePath.find_last_of("\\/");
    const std::string folder =
        separator == std::string::npos ? std::string() : modulePath.substr(0, separator + 1);
    return folder + settingsFileName;
}

std::map<std::string, SettingsSection> ParseSettingsText(const std::string& text) {
    std::map<std::string, SettingsSection> sections;
    SettingsSection* current = nullptr;
    std::size_t lineStart = 0;
    while (lineStart <= text.size()) {
        std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = text.size();
        std::string line = text.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;

        const std::size_t semicolon = line.find(';');
        if (semicolon != std::string::npos) line.erase(semicolon);
        if (line.size() > 2) {
            const std::size_t slashes = line.rfind(" //");
            if (slashes != std::string::npos) line.erase(slashes);
        }
        Trim(line);
        if (line.empty()) continue;

        if (line.front() == '[' && line.back() == ']') {
            std::string name = line.substr(1, line.size() - 2);
            Trim(name);
            current = &sections[name];
            continue;
        }

        std::string key;
        std::string value;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            key = line;
        } else {
            key = line.substr(0, equals);
            StripByteOrderMarks(key);
            StripTrailing(key);
            value = line.substr(equals + 1);
            StripByteOrderMarks(value);
            StripLeading(value);
        }
        if (!current) current = &sections[std::string()];
        current->emplace(std::move(key), std::move(value)); // the first occurrence wins
    }
    return sections;
}

void LoadSettingsFile(const std::string& path) {
    settingsFile.path = path;
    settingsFile.sections.clear();
    std::string raw;
    if (!ReadFileBytes(path.c_str(), raw) || raw.empty()) return;
    // Text-mode reading: every CR LF pair becomes one newline.
    std::string text;
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
        text.push_back(raw[i]);
    }
    settingsFile.sections = ParseSettingsText(text);
}

std::string ReadString(const std::string& section, const std::string& key, const std::string& defaultText) {
    for (const auto& entry : settingsFile.sections) {
        if (!EqualIgnoringCase(entry.first, section)) continue;
        const auto found = entry.second.find(key);
        return found == entry.second.end() ? defaultText : found->second;
    }
    return defaultText;
}

std::int32_t ReadInteger(const std::string& section, const std::string& key, std::int32_t defaultValue) {
    const std::string text = ReadString(section, key, std::to_string(defaultValue));
    const bool hexadecimal = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    std::int32_t value = 0;
    return ParseInteger(text, hexadecimal ? 16 : 10, value) ? value : defaultValue;
}

float ReadFloat(const std::string& section, const std::string& key, float defaultValue) {
    char defaultText[64];
    std::snprintf(defaultText, sizeof defaultText, "%f", static_cast<double>(defaultValue));
    return static_cast<float>(ParseDecimal(ReadString(section, key, defaultText)));
}

void WriteSetting(const std::string& section, const std::string& key, const std::string& valueText) {
    platform.writeProfileString(section.c_str(), key.c_str(), valueText.c_str(), settingsFile.path.c_str());
}

} // namespace vistrane
