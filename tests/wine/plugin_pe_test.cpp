// Reads Vistrane.asi as a file and checks what the host's loader will see: a 32-bit i386 DLL
// with an entry point, no exported names, imports from system DLLs only (no C++ runtime, GCC
// runtime or thread library DLLs), and the two font resources holding the font files byte for byte.
//
// Usage: plugin_pe_test PLUGIN BODY_FONT DISPLAY_FONT
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int failures = 0;

void Check(bool condition, const std::string& what) {
    std::printf("%s: %s\n", condition ? "ok" : "FAILED", what.c_str());
    if (!condition) ++failures;
}

std::vector<unsigned char> ReadFile(const char* path) {
    std::vector<unsigned char> bytes;
    FILE* file = std::fopen(path, "rb");
    if (!file) return bytes;
    unsigned char buffer[65536];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + count);
    std::fclose(file);
    return bytes;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

struct Image {
    std::vector<unsigned char> bytes;
    const IMAGE_NT_HEADERS32* nt = nullptr;
    const IMAGE_SECTION_HEADER* sections = nullptr;

    // The file offset of a relative virtual address, or 0 when no section holds it.
    std::size_t Offset(DWORD rva) const {
        for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
            const IMAGE_SECTION_HEADER& s = sections[i];
            const DWORD size = std::max(s.Misc.VirtualSize, s.SizeOfRawData);
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + size) {
                return rva - s.VirtualAddress + s.PointerToRawData;
            }
        }
        return 0;
    }
    template <class T> const T* At(DWORD rva) const {
        const std::size_t offset = Offset(rva);
        if (offset == 0 || offset + sizeof(T) > bytes.size()) return nullptr;
        return reinterpret_cast<const T*>(&bytes[offset]);
    }
    std::string String(DWORD rva) const {
        const std::size_t offset = Offset(rva);
        if (offset == 0) return {};
        std::string text;
        for (std::size_t i = offset; i < bytes.size() && bytes[i]; ++i) text += static_cast<char>(bytes[i]);
        return text;
    }
    const IMAGE_DATA_DIRECTORY& Directory(int index) const { return nt->OptionalHeader.DataDirectory[index]; }
};

// The data of resource type/id (first language), or an empty span.
std::vector<unsigned char> Resource(const Image& image, WORD type, WORD id) {
    const IMAGE_DATA_DIRECTORY& directory = image.Directory(IMAGE_DIRECTORY_ENTRY_RESOURCE);
    if (directory.VirtualAddress == 0) return {};
    const DWORD base = directory.VirtualAddress;
    // One level of the resource tree: the entry with the given numeric id, as an offset from base.
    auto find = [&](DWORD tableOffset, WORD wanted, bool anyEntry) -> DWORD {
        const auto* table = image.At<IMAGE_RESOURCE_DIRECTORY>(base + tableOffset);
        if (!table) return 0xFFFFFFFF;
        const auto* entries = reinterpret_cast<const IMAGE_RESOURCE_DIRECTORY_ENTRY*>(table + 1);
        const int count = table->NumberOfNamedEntries + table->NumberOfIdEntries;
        for (int i = 0; i < count; ++i) {
            if (anyEntry || (!entries[i].NameIsString && entries[i].Id == wanted))
                return entries[i].OffsetToData;
        }
        return 0xFFFFFFFF;
    };
    const DWORD typeEntry = find(0, type, false);
    if (typeEntry == 0xFFFFFFFF || !(typeEntry & IMAGE_RESOURCE_DATA_IS_DIRECTORY)) return {};
    const DWORD idEntry = find(typeEntry & 0x7FFFFFFF, id, false);
    if (idEntry == 0xFFFFFFFF || !(idEntry & IMAGE_RESOURCE_DATA_IS_DIRECTORY)) return {};
    const DWORD languageEntry = find(idEntry & 0x7FFFFFFF, 0, true);
    if (languageEntry == 0xFFFFFFFF || (languageEntry & IMAGE_RESOURCE_DATA_IS_DIRECTORY)) return {};
    const auto* data = image.At<IMAGE_RESOURCE_DATA_ENTRY>(base + languageEntry);
    if (!data) return {};
    const std::size_t offset = image.Offset(data->OffsetToData);
    if (offset == 0 || offset + data->Size > image.bytes.size()) return {};
    return std::vector<unsigned char>(image.bytes.begin() + offset,
                                      image.bytes.begin() + offset + data->Size);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::printf("usage: plugin_pe_test PLUGIN BODY_FONT DISPLAY_FONT\n");
        return 2;
    }
    Image image;
    image.bytes = ReadFile(argv[1]);
    Check(image.bytes.size() > 0x400, std::string("the plug-in can be read: ") + argv[1]);
    if (failures) return 1;

    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image.bytes.data());
    Check(dos->e_magic == IMAGE_DOS_SIGNATURE, "MZ header");
    if (failures || static_cast<std::size_t>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS32) > image.bytes.size())
        return 1;
    image.nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(&image.bytes[dos->e_lfanew]);
    image.sections = IMAGE_FIRST_SECTION(image.nt);
    Check(image.nt->Signature == IMAGE_NT_SIGNATURE, "PE signature");
    Check(image.nt->FileHeader.Machine == IMAGE_FILE_MACHINE_I386, "machine is i386");
    Check(image.nt->OptionalHeader.Magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC, "PE32 optional header");
    Check((image.nt->FileHeader.Characteristics & IMAGE_FILE_DLL) != 0, "DLL characteristic set");
    Check(image.nt->OptionalHeader.AddressOfEntryPoint != 0, "has an entry point");
    if (failures) return 1;

    // Exports: none at all, or an empty table.
    const IMAGE_DATA_DIRECTORY& exports = image.Directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    if (exports.VirtualAddress != 0) {
        const auto* table = image.At<IMAGE_EXPORT_DIRECTORY>(exports.VirtualAddress);
        Check(table != nullptr, "export directory readable");
        if (table) {
            Check(table->NumberOfFunctions == 0,
                  "no exported functions (" + std::to_string(table->NumberOfFunctions) + ")");
            Check(table->NumberOfNames == 0,
                  "no exported names (" + std::to_string(table->NumberOfNames) + ")");
        }
    } else {
        Check(true, "no export directory");
    }

    // Imports: every DLL from the allowed system set; KERNEL32, USER32, SHELL32 and xinput9_1_0 present.
    const char* allowed[] = {"kernel32.dll", "user32.dll", "shell32.dll", "xinput9_1_0.dll",
                             "msvcrt.dll",   "gdi32.dll",  "dwmapi.dll",  "imm32.dll"};
    std::vector<std::string> imported;
    const IMAGE_DATA_DIRECTORY& imports = image.Directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    for (DWORD rva = imports.VirtualAddress; rva != 0; rva += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const auto* descriptor = image.At<IMAGE_IMPORT_DESCRIPTOR>(rva);
        if (!descriptor || descriptor->Name == 0) break;
        imported.push_back(image.String(descriptor->Name));
    }
    std::string list;
    for (const auto& name : imported) list += " " + name;
    std::printf("imports:%s\n", list.c_str());
    for (const auto& name : imported) {
        const bool isAllowed =
            std::find(std::begin(allowed), std::end(allowed), Lower(name)) != std::end(allowed);
        Check(isAllowed, "import " + name + " is a system DLL of the allowed set");
    }
    for (const char* needed : {"kernel32.dll", "user32.dll", "shell32.dll", "xinput9_1_0.dll"}) {
        const bool present = std::any_of(imported.begin(), imported.end(),
                                         [&](const std::string& name) { return Lower(name) == needed; });
        Check(present, std::string("imports ") + needed);
    }

    // The fonts: RT_RCDATA 104 and 110 hold the configured files unchanged.
    const struct {
        WORD id;
        const char* file;
    } fonts[] = {{104, argv[2]}, {110, argv[3]}};
    for (const auto& font : fonts) {
        const std::vector<unsigned char> expected = ReadFile(font.file);
        const std::vector<unsigned char> embedded = Resource(image, 10 /* RT_RCDATA */, font.id);
        Check(!expected.empty(), std::string("font file readable: ") + font.file);
        Check(embedded == expected, "resource " + std::to_string(font.id) + " holds " + font.file + " (" +
                                        std::to_string(embedded.size()) + " bytes embedded, " +
                                        std::to_string(expected.size()) + " in the file)");
    }

    return failures == 0 ? 0 : 1;
}
