// The hooking module: MinHook's calls and status codes, implemented by the project itself
// (host/inline_hook_win32.cpp for the plug-in, host/trampoline.h for the platform-free part).
//
// A hook replaces the first five bytes of a target function with a jump to a detour. The
// target's own behaviour stays reachable through the trampoline that MH_CreateHook returns:
// the copied, relocated first instructions of the target followed by a jump back into it.
#pragma once

namespace vistrane {

enum MH_STATUS {
    MH_UNKNOWN = -1,
    MH_OK = 0,
    MH_ERROR_ALREADY_INITIALIZED,
    MH_ERROR_NOT_INITIALIZED,
    MH_ERROR_ALREADY_CREATED,
    MH_ERROR_NOT_CREATED,
    MH_ERROR_ENABLED,
    MH_ERROR_DISABLED,
    MH_ERROR_NOT_EXECUTABLE,
    MH_ERROR_UNSUPPORTED_FUNCTION,
    MH_ERROR_MEMORY_ALLOC,
    MH_ERROR_MEMORY_PROTECT,
    MH_ERROR_MODULE_NOT_FOUND,
    MH_ERROR_FUNCTION_NOT_FOUND,
};

// Passed to MH_EnableHook and MH_DisableHook: every created hook at once.
inline constexpr void* MH_ALL_HOOKS = nullptr;

// Sets up the trampoline memory and the hook table. MH_ERROR_ALREADY_INITIALIZED the second time.
MH_STATUS MH_Initialize();
// Disables every hook and frees the trampolines; the hook table is empty afterwards.
MH_STATUS MH_Uninitialize();
// Builds the trampoline for target (disabled until MH_EnableHook) and stores its address in
// *original when original is not null. Calling *original runs the target's own code.
MH_STATUS MH_CreateHook(void* target, void* detour, void** original);
// Writes the jump to the detour at target, or at every created hook for MH_ALL_HOOKS. The
// process's other threads are suspended meanwhile, and a thread stopped inside the replaced
// bytes continues in the trampoline.
MH_STATUS MH_EnableHook(void* target);
// Restores the target's original bytes (or those of every hook for MH_ALL_HOOKS).
MH_STATUS MH_DisableHook(void* target);

} // namespace vistrane
