// Loads Vistrane.asi into a process that is not the supported host: the load must fail after one
// error box with the plug-in's caption and text, and the host code sites must stay as they were.
//
// The box is observed by replacing user32!MessageBoxA in this process with a recorder (a box
// raised from inside LoadLibrary shows nothing under Wine anyway). The two host code sites lie in
// this program's image, filled with recognisable bytes.
//
// Usage: plugin_refusal_test PLUGIN
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "host_code_space.h"

namespace {

int failures = 0;

void Check(bool condition, const std::string& what) {
    std::printf("%s: %s\n", condition ? "ok" : "FAILED", what.c_str());
    if (!condition) ++failures;
}

struct MessageBoxCall {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};
MessageBoxCall calls[4];
int callCount = 0;

int WINAPI RecordMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (callCount < 4) calls[callCount] = {owner, text ? text : "", caption ? caption : "", type};
    ++callCount;
    return IDOK;
}

// Writes a jump to RecordMessageBox over the start of MessageBoxA.
bool ReplaceMessageBox() {
    auto* target =
        reinterpret_cast<unsigned char*>(GetProcAddress(LoadLibraryA("user32.dll"), "MessageBoxA"));
    if (!target) return false;
    DWORD previous;
    if (!VirtualProtect(target, 5, PAGE_EXECUTE_READWRITE, &previous)) return false;
    const auto displacement = static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(&RecordMessageBox) -
                                                        (reinterpret_cast<std::uintptr_t>(target) + 5));
    target[0] = 0xE9;
    std::memcpy(target + 1, &displacement, 4);
    VirtualProtect(target, 5, previous, &previous);
    FlushInstructionCache(GetCurrentProcess(), target, 5);
    return true;
}

// The page around a host code site, filled with recognisable bytes and made read-only code.
unsigned char* FillHostPage(std::uintptr_t site) {
    unsigned char* bytes = HostCodeBytes(site & ~std::uintptr_t{0xFFF});
    if (!bytes) return nullptr;
    for (int i = 0; i < 0x1000; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 1);
    ProtectHostCode(site);
    return bytes;
}

bool PageUnchanged(const unsigned char* bytes) {
    for (int i = 0; i < 0x1000; ++i) {
        if (bytes[i] != static_cast<unsigned char>(i * 7 + 1)) return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("usage: plugin_refusal_test PLUGIN\n");
        return 2;
    }
    unsigned char* callSite = FillHostPage(0x516F93);
    unsigned char* removedCode = FillHostPage(0x6E6CAE);
    Check(callSite && removedCode, "the host's code addresses lie in this program's image");
    Check(ReplaceMessageBox(), "MessageBoxA replaced by the recorder");
    if (failures) return 1;

    SetLastError(0);
    HMODULE plugin = LoadLibraryA(argv[1]);
    const DWORD error = GetLastError();
    Check(plugin == nullptr, "the load fails");
    Check(error == ERROR_DLL_INIT_FAILED,
          "the loader reports a failed initialisation (error " + std::to_string(error) + ")");
    Check(GetModuleHandleA("Vistrane.asi") == nullptr, "the plug-in is not left loaded");
    Check(callCount == 1, "one message box (" + std::to_string(callCount) + ")");
    if (callCount >= 1) {
        const MessageBoxCall& call = calls[0];
        Check(call.owner == nullptr, "the box has no owner window");
        Check(call.caption == "Vistrane v1.1", "caption \"" + call.caption + "\"");
        Check(call.type == MB_ICONERROR,
              "error icon and an OK button only (type " + std::to_string(call.type) + ")");
        const std::string firstLine = "This .exe is not supported.\n";
        Check(call.text.compare(0, firstLine.size(), firstLine) == 0, "first line of \"" + call.text + "\"");
        const std::string secondLine = call.text.substr(std::min(call.text.size(), firstLine.size()));
        Check(!secondLine.empty() && secondLine.find('\n') == std::string::npos, "exactly two lines");
        Check(secondLine.find("0x3C4040") != std::string::npos, "the second line names the supported build");
    }

    // A second attempt is refused the same way.
    Check(LoadLibraryA(argv[1]) == nullptr && callCount == 2, "a second load is refused with a second box");

    Check(PageUnchanged(callSite), "the page of the call site 0x516F93 is untouched");
    Check(PageUnchanged(removedCode), "the page of the code at 0x6E6CAE is untouched");
    return failures == 0 ? 0 : 1;
}
