// The host's material list, the material filter, first-selection copies and preset files.
#include "materials/material_records.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "common/atomic_file.h"
#include "common/little_endian.h"
#include "common/path_separator.h"
#include "common/tool_state.h"

namespace vistrane {

#ifdef _WIN32
const char* materialFolder = "scripts\\Vistrane\\Materials";
#else
const char* materialFolder = "scripts/Vistrane/Materials";
#endif

namespace {

// The chunk header of a preset file.
constexpr std::uint32_t presetChunkId = 0x00135200;
constexpr std::uint32_t presetFileSize = 176;

} // namespace

MaterialNameText ReadMaterialName(HostAddress record) {
    MaterialNameText name = {};
    const char* field = HostPointer<const char>(record + HostMaterial::name);
    for (std::uint32_t i = 0; i < HostMaterial::nameSize && field[i] != '\0'; ++i) name.text[i] = field[i];
    return name;
}

HostAddress FirstHostMaterial() {
    const HostAddress link = HostRead<HostAddress>(HostGame::hostMaterialList);
    if (link == 0 || link == HostGame::hostMaterialList) return 0;
    return link - HostMaterial::link;
}

HostAddress NextHostMaterial(HostAddress record) {
    const HostAddress link = HostRead<HostAddress>(record + HostMaterial::link);
    if (link == 0 || link == HostGame::hostMaterialList) return 0;
    return link - HostMaterial::link;
}

namespace {

int Fold(char c) {
    return std::tolower(static_cast<unsigned char>(c));
}

// Whether the folded filter occurs in the name's first nameLength bytes.
bool FoldedFilterMatches(const char* name, std::size_t nameLength, const int* filter,
                         std::size_t filterLength) {
    if (filterLength > nameLength) return false;
    if (filterLength == 0) return true;
    for (std::size_t start = 0; start + filterLength <= nameLength; ++start) {
        std::size_t i = 0;
        while (i < filterLength && Fold(name[start + i]) == filter[i]) ++i;
        if (i == filterLength) return true;
    }
    return false;
}

constexpr std::size_t filterCapacity = sizeof ToolState::materialFilter;

// The filter field's text folded once for a whole walk of the list.
std::size_t FoldFilter(const char* filter, int (&folded)[filterCapacity]) {
    std::size_t length = 0;
    while (length < filterCapacity && filter[length] != '\0') {
        folded[length] = Fold(filter[length]);
        ++length;
    }
    return length;
}

} // namespace

bool MaterialNameMatches(const char* name, const char* filter) {
    int folded[filterCapacity];
    const std::size_t filterLength = FoldFilter(filter, folded);
    return FoldedFilterMatches(name, std::strlen(name), folded, filterLength);
}

void CollectHostMaterials(const char* filter, std::vector<HostAddress>& out) {
    out.clear();
    if (filter[0] == '\0') {
        // An empty filter matches every name: the names are not read at all.
        ForEachHostMaterial([&](HostAddress record) { out.push_back(record); });
        return;
    }
    int folded[filterCapacity];
    const std::size_t filterLength = FoldFilter(filter, folded);
    ForEachHostMaterial([&](HostAddress record) {
        const char* name = HostPointer<const char>(record + HostMaterial::name);
        const void* end = std::memchr(name, '\0', HostMaterial::nameSize);
        const std::size_t length =
            end ? static_cast<std::size_t>(static_cast<const char*>(end) - name) : HostMaterial::nameSize;
        if (FoldedFilterMatches(name, length, folded, filterLength)) out.push_back(record);
    });
}

void ForgetUnlistedMaterial() {
    const HostAddress selected = toolState.selectedMaterial;
    if (selected == 0) return;
    std::uint32_t count = 0;
    for (HostAddress record = FirstHostMaterial(); record != 0 && count < maxHostMaterials;
         record = NextHostMaterial(record), ++count) {
        if (record == selected) return;
    }
    toolState.selectedMaterial = 0;
    toolState.resetMaterialPopupOpen = false;
}

void SelectMaterial(HostAddress record) {
    toolState.selectedMaterial = record;
    const std::uint32_t key = HostRead<std::uint32_t>(record + HostMaterial::key);
    if (toolState.materialSnapshots.count(key) != 0) return;
    std::array<std::uint8_t, HostMaterial::size> copy;
    std::memcpy(copy.data(), HostPointer<const std::uint8_t>(record), copy.size());
    toolState.materialSnapshots.emplace(key, copy);
}

std::string MaterialPresetPath(const char* name) {
    std::string path = materialFolder;
    path += pathSeparator;
    for (const char* c = name; *c != '\0'; ++c) {
        path += (*c == '\\' || *c == '/' || *c == ':') ? '_' : *c;
    }
    path += ".bin";
    return path;
}

void SaveMaterialPreset() {
    const HostAddress record = toolState.selectedMaterial;
    if (record == 0) return;

    // The chunk body is the record with its host words replaced by the constants 1, 3, 3, 3.
    std::uint8_t file[presetFileSize];
    PutUint32(file + 0, presetChunkId);
    PutUint32(file + 4, HostMaterial::size);
    std::uint8_t* body = file + 8;
    std::memcpy(body, HostPointer<const std::uint8_t>(record), HostMaterial::size);
    PutUint32(body + 0x00, 1);
    PutUint32(body + 0x04, 3);
    PutUint32(body + 0x08, 3);
    PutUint32(body + 0x10, 3);

    // Replaced whole or not at all: a failed write keeps the preset that was there.
    WriteFileAtomically(MaterialPresetPath(ReadMaterialName(record).text), file, sizeof file);
}

bool ResetSelectedMaterial() {
    const HostAddress record = toolState.selectedMaterial;
    if (record == 0) return false;
    const std::uint32_t key = HostRead<std::uint32_t>(record + HostMaterial::key);
    const auto snapshot = toolState.materialSnapshots.find(key);
    if (snapshot == toolState.materialSnapshots.end()) return false;
    std::memcpy(HostPointer<std::uint8_t>(record + HostMaterial::values),
                snapshot->second.data() + HostMaterial::values, HostMaterial::size - HostMaterial::values);
    return true;
}

} // namespace vistrane
