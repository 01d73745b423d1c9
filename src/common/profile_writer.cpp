#include "common/ascii_text.h"
#include "common/file_bytes.h"
#include "common/profile_writer.h"

#include <cstdio>
#include <string>
#include <vector>

namespace vistrane {

namespace {

// The private-profile writer's blanks: the C blanks and Ctrl-Z.
bool IsProfileSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\x1a';
}

std::string SkipLeading(const char* text) {
    while (*text && IsProfileSpace(*text)) ++text;
    return text;
}

std::string Trimmed(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsProfileSpace(text[begin])) ++begin;
    while (end > begin && IsProfileSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

struct Line {
    std::string text;       // without its line end
    std::string terminator; // "\r\n", "\n", or "" for a last line without one
};

enum class LineKind { Blank, Header, Entry };

struct LineInfo {
    LineKind kind = LineKind::Blank;
    std::string name; // section name of a header, key name of an entry
    bool hasValue = false;
    std::string value;
};

// How the profile reader sees one line: a header is "[" ... "]" (the last "]"), an entry is
// "name=value" or a bare name; blanks around names and values do not count.
LineInfo Classify(const std::string& text) {
    LineInfo info;
    const std::string line = Trimmed(text);
    if (line.empty()) return info;
    if (line[0] == '[') {
        const std::size_t close = line.rfind(']');
        if (close != std::string::npos && close > 0) {
            info.kind = LineKind::Header;
            info.name = Trimmed(line.substr(1, close - 1));
            return info;
        }
    }
    info.kind = LineKind::Entry;
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) {
        info.name = line;
        return info;
    }
    info.name = Trimmed(line.substr(0, equals));
    info.hasValue = true;
    std::size_t valueStart = equals + 1;
    while (valueStart < line.size() && IsProfileSpace(line[valueStart])) ++valueStart;
    info.value = line.substr(valueStart);
    return info;
}

} // namespace

void WriteProfileStringPortable(const char* section, const char* key, const char* value, const char* path) {
    if (!section || !key || !value || !path) return;

    std::string content;
    ReadFileBytes(path, content); // a missing file is an empty one
    const std::string byteOrderMark = "\xEF\xBB\xBF";
    const bool hasByteOrderMark = content.compare(0, 3, byteOrderMark) == 0;
    if (hasByteOrderMark) content.erase(0, 3);

    std::vector<Line> lines;
    for (std::size_t start = 0; start < content.size();) {
        const std::size_t newline = content.find('\n', start);
        Line line;
        if (newline == std::string::npos) {
            line.text = content.substr(start);
            start = content.size();
        } else {
            line.text = content.substr(start, newline - start);
            line.terminator = "\n";
            start = newline + 1;
        }
        if (!line.text.empty() && line.text.back() == '\r' && !line.terminator.empty()) {
            line.text.pop_back();
            line.terminator = "\r\n";
        }
        lines.push_back(line);
    }
    std::string lineEnd = "\r\n";
    for (const Line& line : lines) {
        if (!line.terminator.empty()) {
            lineEnd = line.terminator;
            break;
        }
    }

    const std::string wantedSection = Trimmed(section);
    const std::string wantedKey = Trimmed(key);
    // The key's line is the key, "=" and the value text exactly as given: the tool writes its
    // values with a leading blank (" 1", " 12.500000"), and that blank stays.
    const std::string newValue = value;

    // Find the first section of that name; the lines before the first header form the section
    // with the empty name.
    bool sectionFound = false;
    std::size_t sectionBegin = 0; // first line after the header
    std::size_t sectionEnd = 0;   // the next header, or the end
    {
        std::string currentName;
        std::size_t currentBegin = 0;
        for (std::size_t i = 0; i <= lines.size() && !sectionFound; ++i) {
            const bool atEnd = i == lines.size();
            LineInfo info;
            if (!atEnd) info = Classify(lines[i].text);
            if (atEnd || info.kind == LineKind::Header) {
                if (EqualIgnoringCase(currentName, wantedSection)) {
                    sectionFound = true;
                    sectionBegin = currentBegin;
                    sectionEnd = i;
                } else if (!atEnd) {
                    currentName = info.name;
                    currentBegin = i + 1;
                }
            }
        }
    }

    auto terminateLastLine = [&]() {
        if (!lines.empty() && lines.back().terminator.empty()) lines.back().terminator = lineEnd;
    };

    if (!sectionFound) {
        terminateLastLine();
        lines.push_back({"[" + SkipLeading(section) + "]", lineEnd});
        lines.push_back({SkipLeading(key) + "=" + newValue, lineEnd});
    } else {
        bool keyFound = false;
        std::size_t lastEntry = sectionBegin; // insertion point: after the section's last non-blank line
        for (std::size_t i = sectionBegin; i < sectionEnd; ++i) {
            const LineInfo info = Classify(lines[i].text);
            if (info.kind == LineKind::Blank) continue;
            lastEntry = i + 1;
            if (EqualIgnoringCase(info.name, wantedKey)) {
                const std::string line = info.name + "=" + newValue;
                if (lines[i].text == line) return; // nothing changes, nothing is written
                lines[i].text = line;              // the whole line, comment included
                keyFound = true;
                break;
            }
        }
        if (!keyFound) {
            if (lastEntry == lines.size()) terminateLastLine();
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastEntry),
                         Line{SkipLeading(key) + "=" + newValue, lineEnd});
        }
    }

    std::string output = hasByteOrderMark ? byteOrderMark : std::string();
    for (const Line& line : lines) output += line.text + line.terminator;
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return;
    std::fwrite(output.data(), 1, output.size(), file);
    std::fclose(file);
}

} // namespace vistrane
