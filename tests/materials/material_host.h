// Host material records for tests: a circular list of records in the fake host, headed by the
// host's list head, in the layout the host uses.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "host/host_game.h"
#include "materials/materials_tab.h"
#include "support/fake_host.h"

namespace vistrane::test {

struct MaterialEntry {
    const char* name;
    std::uint32_t key;
};

// Builds the records in list order and links them head -> first -> ... -> last -> head. Each
// record's other link word (at 0x08) points back to the previous link word. Returns the records.
inline std::vector<HostAddress> MakeMaterialList(std::initializer_list<MaterialEntry> entries) {
    std::vector<HostAddress> records;
    for (const MaterialEntry& entry : entries) {
        const HostAddress record = AllocateHostMemory(HostMaterial::size);
        HostWrite<std::uint32_t>(record + HostMaterial::key, entry.key);
        const std::size_t length = std::strlen(entry.name);
        WriteHostBytes(record + HostMaterial::name, entry.name,
                       length < HostMaterial::nameSize ? length : HostMaterial::nameSize);
        records.push_back(record);
    }
    HostAddress previousLink = HostGame::hostMaterialList;
    for (const HostAddress record : records) {
        HostWrite<HostAddress>(previousLink, record + HostMaterial::link);
        HostWrite<HostAddress>(record + 0x08, previousLink);
        previousLink = record + HostMaterial::link;
    }
    HostWrite<HostAddress>(previousLink, HostGame::hostMaterialList);
    return records;
}

} // namespace vistrane::test
