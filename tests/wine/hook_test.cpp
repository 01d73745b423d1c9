// The hooking module in a real Windows process (under Wine): hooks on the test program's own
// functions, on kernel32 and on a Direct3D 9 device, with other threads running meanwhile.
#include "host/inline_hook.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <d3d9.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

// Functions whose first bytes the tests must know exactly.
__asm__(R"(
    .text
    .p2align 4
vistrane_branchy:               # fastcall int (int x): x == 0 ? 7 : 2 * x
    testl %ecx, %ecx            # short jz inside the replaced bytes
    jz 1f
    leal (%ecx,%ecx), %eax
    ret
1:  movl $7, %eax
    ret

    .p2align 4
vistrane_calls_first:           # int cdecl (void): helper() + 1
    call vistrane_helper        # call rel32 at the very start
    addl $1, %eax
    ret

    .p2align 4
vistrane_helper:
    movl $41, %eax
    ret

    .p2align 4
vistrane_nops_first:            # fastcall int (int x): 2 * x, after five one-byte instructions
    nop
    nop
    nop
    nop
    nop
    leal (%ecx,%ecx), %eax
    ret

    .p2align 4
vistrane_resumable:             # void (void): stores 0x1234 in vistrane_resumed_value
    nop
    movl $0x1234, %eax
    movl %eax, vistrane_resumed_value
    ret

    .p2align 4
vistrane_loop_first:            # starts with a loop instruction: cannot be moved
    loop 1f
1:  ret

    .data
    .p2align 2
vistrane_resumed_value:
    .long 0
    .text
)");

extern "C" {
// The asm names tie these declarations to the labels above, without the decoration 32-bit Windows
// gives to cdecl and fastcall names. Fastcall passes the first int in ecx, where the assembly
// reads it.
int __attribute__((fastcall)) AsmBranchy(int x) __asm__("vistrane_branchy");
int __cdecl AsmCallsFirst() __asm__("vistrane_calls_first");
int __attribute__((fastcall)) AsmNopsFirst(int x) __asm__("vistrane_nops_first");
void __cdecl AsmResumable() __asm__("vistrane_resumable");
void __cdecl AsmLoopFirst() __asm__("vistrane_loop_first");
// Volatile because the assembly stores to it unseen by the compiler, and on another thread.
extern volatile int asmResumedValue __asm__("vistrane_resumed_value");
}

namespace vistrane {
namespace {

// A function of the program as the compiler makes it.
__attribute__((noinline, noipa)) int __cdecl ScaleAndOffset(int a, int b) {
    return a * 3 + b;
}

// MH_CreateHook takes targets and detours as plain void pointers.
template <class F> void* Code(F function) {
    return reinterpret_cast<void*>(function);
}
// Lets MH_CreateHook write the trampoline's address straight into a typed function pointer, which
// the detour can then call.
template <class F> void** Slot(F* original) {
    return reinterpret_cast<void**>(original);
}

using ScaleFunction = int(__cdecl*)(int, int);
using FastFunction = int(__attribute__((fastcall)) *)(int);
using PlainFunction = int(__cdecl*)();
using TickFunction = DWORD(WINAPI*)();
using EndSceneFunction = HRESULT(WINAPI*)(IDirect3DDevice9*);

// These pointers are filled by MH_CreateHook through Slot. Each detour that calls on to its target
// does so through its own pointer, so the hook must be created before the detour can run.
ScaleFunction originalScale = nullptr;
FastFunction originalBranchy = nullptr;
PlainFunction originalCallsFirst = nullptr;
FastFunction originalNopsFirst = nullptr;
TickFunction originalTick = nullptr;
EndSceneFunction originalEndScene = nullptr;
// Counted with interlocked increments because two threads run NopsFirstDetour at once. SetUp sets
// it back to zero for each test.
volatile LONG detourCalls = 0;
IDirect3DDevice9* volatile endSceneDevice = nullptr;

// The added 1000 shows that the detour ran, and the rest that the original did: (4, 5) gives 17
// directly and 1017 through the hook. Calling ScaleAndOffset here by name would enter the detour
// again.
int __cdecl ScaleDetour(int a, int b) {
    InterlockedIncrement(&detourCalls);
    return originalScale(a, b) + 1000;
}
int __attribute__((fastcall)) BranchyDetour(int x) {
    InterlockedIncrement(&detourCalls);
    return originalBranchy(x) + 1000;
}
int __cdecl CallsFirstDetour() {
    InterlockedIncrement(&detourCalls);
    return originalCallsFirst() + 1000;
}
int __attribute__((fastcall)) NopsFirstDetour(int x) {
    InterlockedIncrement(&detourCalls);
    return originalNopsFirst(x) + 1000;
}
// Does not call the original, so asmResumedValue can be set only by the code of AsmResumable
// itself.
void __cdecl ResumableDetour() {
    InterlockedIncrement(&detourCalls);
}
// Passes the tick count on unchanged, since other code in the process may call GetTickCount while
// it is hooked.
DWORD WINAPI TickDetour() {
    InterlockedIncrement(&detourCalls);
    return originalTick();
}
// Returns the device's own result, so that an error such as D3DERR_INVALIDCALL still reaches the
// caller.
HRESULT WINAPI EndSceneDetour(IDirect3DDevice9* device) {
    InterlockedIncrement(&detourCalls);
    endSceneDevice = device;
    return originalEndScene(device);
}

// Calls through a pointer the compiler cannot see through.
template <class F> F Opaque(F function) {
    // The volatile read forces a real indirect call, which runs the target's first bytes as they
    // are now. Otherwise the compiler could work out the result from the code it knows.
    F volatile pointer = function;
    return pointer;
}

double Microseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1e6 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// A plain TEST, because the InlineHook fixture would initialize the module first. The refused
// MH_CreateHook must also leave the caller's pointer alone.
TEST(InlineHookStatus, CallsBeforeInitializeAreRefused) {
    void* original = nullptr;
    EXPECT_EQ(MH_CreateHook(Code(&ScaleAndOffset), Code(&ScaleDetour), &original), MH_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(original, nullptr);
    EXPECT_EQ(MH_EnableHook(MH_ALL_HOOKS), MH_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(MH_DisableHook(MH_ALL_HOOKS), MH_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(MH_Uninitialize(), MH_ERROR_NOT_INITIALIZED);
}

// Initializes the module for each test and uninitializes it after. Several tests end with hooks
// enabled and later ones hook the same functions again, so MH_Uninitialize must leave the hook
// table empty.
class InlineHook : public ::testing::Test {
  protected:
    void SetUp() override {
        detourCalls = 0;
        endSceneDevice = nullptr;
        ASSERT_EQ(MH_Initialize(), MH_OK);
    }
    void TearDown() override { EXPECT_EQ(MH_Uninitialize(), MH_OK); }
};

TEST_F(InlineHook, OwnFunctionRunsTheDetourWhichReachesTheOriginal) {
    ASSERT_EQ(MH_CreateHook(Code(&ScaleAndOffset), Code(&ScaleDetour), Slot(&originalScale)), MH_OK);
    ASSERT_NE(originalScale, nullptr);
    EXPECT_EQ(Opaque(&ScaleAndOffset)(4, 5), 17); // created, not yet enabled
    EXPECT_EQ(detourCalls, 0);

    ASSERT_EQ(MH_EnableHook(MH_ALL_HOOKS), MH_OK);
    EXPECT_EQ(Opaque(&ScaleAndOffset)(4, 5), 1017);
    EXPECT_EQ(detourCalls, 1);
    // The trampoline goes around the detour even while the hook is on, so detourCalls stays at 1.
    EXPECT_EQ(originalScale(4, 5), 17);

    ASSERT_EQ(MH_DisableHook(Code(&ScaleAndOffset)), MH_OK);
    EXPECT_EQ(Opaque(&ScaleAndOffset)(4, 5), 17);
    EXPECT_EQ(detourCalls, 1);
}

TEST_F(InlineHook, RelocatedBranchesAndCallsBehaveAsInTheTarget) {
    // The test and the short jz take four bytes, so the five-byte jump also reaches into the leal,
    // and all three instructions must move. A short jz reaches about 127 bytes, too little from
    // the trampoline back to the target, hence the wider form.
    ASSERT_EQ(MH_CreateHook(Code(&AsmBranchy), Code(&BranchyDetour), Slot(&originalBranchy)), MH_OK);
    // The call is exactly five bytes long and holds a distance from its own end, so its copy in
    // the trampoline needs a new distance to reach vistrane_helper.
    ASSERT_EQ(MH_CreateHook(Code(&AsmCallsFirst), Code(&CallsFirstDetour), Slot(&originalCallsFirst)), MH_OK);
    ASSERT_EQ(MH_EnableHook(MH_ALL_HOOKS), MH_OK);
    // The widened jz is taken for 0 and falls through otherwise.
    EXPECT_EQ(Opaque(&AsmBranchy)(0), 1007);
    EXPECT_EQ(Opaque(&AsmBranchy)(21), 1042);
    // The call at the start still reaches the helper and returns into the target.
    EXPECT_EQ(Opaque(&AsmCallsFirst)(), 1042);
    // Both detours share the counter: two calls of AsmBranchy and one of AsmCallsFirst.
    EXPECT_EQ(detourCalls, 3);
}

TEST_F(InlineHook, SystemFunctionIsHooked) {
    // Asks kernel32 for the address, so that the hook goes into the system's own code and not into
    // an import stub of the test program.
    void* tick = Code(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetTickCount"));
    ASSERT_NE(tick, nullptr);
    const std::uint8_t* bytes = static_cast<const std::uint8_t*>(tick);
    // Printed for the log, since the first bytes of system functions differ between systems and
    // decide what has to be moved.
    std::printf("GetTickCount starts with %02X %02X %02X %02X %02X %02X %02X %02X\n", bytes[0], bytes[1],
                bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7]);
    ASSERT_EQ(MH_CreateHook(tick, Code(&TickDetour), Slot(&originalTick)), MH_OK);
    ASSERT_EQ(MH_EnableHook(tick), MH_OK);
    // The two trampoline calls bracket the hooked one, so its tick count must lie between theirs.
    const DWORD before = originalTick();
    const DWORD now = Opaque(&GetTickCount)();
    const DWORD after = originalTick();
    // At least one and not exactly one, because other code in the process may call GetTickCount
    // too.
    EXPECT_GE(detourCalls, 1);
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

TEST_F(InlineHook, StatusCodesFollowTheHookTable) {
    EXPECT_EQ(MH_Initialize(), MH_ERROR_ALREADY_INITIALIZED);
    ASSERT_EQ(MH_CreateHook(Code(&ScaleAndOffset), Code(&ScaleDetour), Slot(&originalScale)), MH_OK);
    void* second = nullptr;
    // A target can have one hook at a time, even if that hook is not enabled. The refusal leaves
    // second null.
    EXPECT_EQ(MH_CreateHook(Code(&ScaleAndOffset), Code(&ScaleDetour), &second), MH_ERROR_ALREADY_CREATED);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(MH_EnableHook(Code(&AsmBranchy)), MH_ERROR_NOT_CREATED);
    EXPECT_EQ(MH_DisableHook(Code(&ScaleAndOffset)), MH_ERROR_DISABLED);
    EXPECT_EQ(MH_EnableHook(Code(&ScaleAndOffset)), MH_OK);
    EXPECT_EQ(MH_EnableHook(Code(&ScaleAndOffset)), MH_ERROR_ENABLED);
    // Naming a hook that is already enabled is an error, but MH_ALL_HOOKS passes over such hooks
    // and returns MH_OK.
    EXPECT_EQ(MH_EnableHook(MH_ALL_HOOKS), MH_OK);
    EXPECT_EQ(MH_DisableHook(MH_ALL_HOOKS), MH_OK);
    EXPECT_EQ(MH_DisableHook(Code(&ScaleAndOffset)), MH_ERROR_DISABLED);
    // A function starting with a loop instruction cannot be moved and stays untouched.
    const std::uint8_t loopByte = *reinterpret_cast<const std::uint8_t*>(Code(&AsmLoopFirst));
    // The loop instruction exists only with an 8-bit distance, so it cannot be widened as the jz
    // is.
    EXPECT_EQ(MH_CreateHook(Code(&AsmLoopFirst), Code(&ResumableDetour), &second),
              MH_ERROR_UNSUPPORTED_FUNCTION);
    // Had the refused hook stayed in the table, this call would patch AsmLoopFirst, which the byte
    // compared below would show.
    EXPECT_EQ(MH_EnableHook(MH_ALL_HOOKS), MH_OK);
    EXPECT_EQ(*reinterpret_cast<const std::uint8_t*>(Code(&AsmLoopFirst)), loopByte);
}

TEST_F(InlineHook, NonExecutableTargetOrDetourIsRefused) {
    // Valid code bytes (push ebp; mov ebp,esp; sub esp,10h; ret) in memory that cannot run.
    std::uint8_t* data =
        static_cast<std::uint8_t*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(data, nullptr);
    // The first three instructions are six whole bytes, enough for the five-byte jump, so the
    // refusal must come from the page protection and not from the code.
    const std::uint8_t code[] = {0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x10, 0xC3};
    std::memcpy(data, code, sizeof code);
    void* original = nullptr;
    EXPECT_EQ(MH_CreateHook(data, Code(&ScaleDetour), &original), MH_ERROR_NOT_EXECUTABLE);
    EXPECT_EQ(MH_CreateHook(Code(&ScaleAndOffset), data, &original), MH_ERROR_NOT_EXECUTABLE);
    // A null target gets the same status as memory that cannot run.
    EXPECT_EQ(MH_CreateHook(nullptr, Code(&ScaleDetour), &original), MH_ERROR_NOT_EXECUTABLE);
    EXPECT_EQ(original, nullptr);
    // The refused target must not have been written to, although its page is writable.
    EXPECT_EQ(std::memcmp(data, code, sizeof code), 0);
    VirtualFree(data, 0, MEM_RELEASE);
}

// Ends the loops of both kinds of test thread. A test must clear it before it creates its threads,
// because the switching test leaves it at 1.
volatile LONG stopThreads = 0;

// Calls the hooked function without pause and counts every result that neither the plain nor the
// hooked function gives: for x = 5, anything but 10 or 1010. The counter is a local of the test,
// which must therefore outlast the thread.
DWORD WINAPI CallLoop(void* badResults) {
    int x = 0;
    while (stopThreads == 0) {
        // Keeps x within 16 bits, so that 2 * x + 1000 is at most 132070 and cannot overflow.
        x = (x + 1) & 0xFFFF;
        const int result = Opaque(&AsmNopsFirst)(x);
        if (result != 2 * x && result != 2 * x + 1000)
            InterlockedIncrement(static_cast<volatile LONG*>(badResults));
    }
    return 0;
}

TEST_F(InlineHook, OtherThreadKeepsCallingWhileTheHookIsSwitched) {
    // AsmNopsFirst starts with five one-byte instructions, so a thread can be stopped at each
    // offset within the five replaced bytes.
    ASSERT_EQ(MH_CreateHook(Code(&AsmNopsFirst), Code(&NopsFirstDetour), Slot(&originalNopsFirst)), MH_OK);
    stopThreads = 0;
    volatile LONG badResults = 0;
    HANDLE threads[2];
    for (HANDLE& thread : threads) {
        thread = CreateThread(nullptr, 0, CallLoop, const_cast<LONG*>(&badResults), 0, nullptr);
        ASSERT_NE(thread, nullptr);
    }
    constexpr int rounds = 200;
    double enableMicroseconds = 0.0;
    for (int round = 0; round < rounds; ++round) {
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        ASSERT_EQ(MH_EnableHook(MH_ALL_HOOKS), MH_OK);
        QueryPerformanceCounter(&end);
        enableMicroseconds += Microseconds(start, end);
        // Gives up the time slice, so that the busy threads can run with the hook on, and after
        // the disable below with it off.
        Sleep(0);
        ASSERT_EQ(MH_DisableHook(MH_ALL_HOOKS), MH_OK);
        Sleep(0);
    }
    // Left on for 20 ms while the threads call, so that detourCalls does not depend on what they
    // caught in the short rounds.
    ASSERT_EQ(MH_EnableHook(MH_ALL_HOOKS), MH_OK);
    Sleep(20);
    stopThreads = 1;
    // Waits for both threads, up to 30 seconds. They write to badResults, which is read only
    // afterwards.
    EXPECT_EQ(WaitForMultipleObjects(2, threads, TRUE, 30000), WAIT_OBJECT_0);
    for (HANDLE thread : threads) CloseHandle(thread);
    EXPECT_EQ(badResults, 0);
    EXPECT_GT(detourCalls, 0);
    std::printf("MH_EnableHook with two busy threads: %.0f us on average over %d calls\n",
                enableMicroseconds / rounds, rounds);
}

// Tells the test that the new thread has reached its own code and may be suspended.
volatile LONG idleThreadsRunning = 0;

// Spins instead of sleeping, so that the thread is suspended in ordinary code and not inside a
// system wait. In the test that uses it, the thread leaves by its changed instruction pointer, not
// by the end of this loop.
DWORD WINAPI SpinUntilStopped(void*) {
    InterlockedIncrement(&idleThreadsRunning);
    while (stopThreads == 0) YieldProcessor();
    return 0;
}

// Entered by the ret of AsmResumable and not by a call, so there is no return address to go back
// to, and the thread has to end here.
[[noreturn]] void WINAPI ExitFromTest() {
    ExitThread(0);
}

TEST_F(InlineHook, ThreadStoppedInsideTheReplacedBytesContinuesInTheTrampoline) {
    stopThreads = 0;
    idleThreadsRunning = 0;
    asmResumedValue = 0;
    HANDLE thread = CreateThread(nullptr, 0, SpinUntilStopped, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    while (idleThreadsRunning == 0) Sleep(1);
    // SuspendThread returns the earlier suspend count, or -1 on failure.
    ASSERT_NE(SuspendThread(thread), static_cast<DWORD>(-1));

    // Park the thread at the second instruction of AsmResumable (byte 1, inside the five bytes
    // the hook replaces), on its own stack, returning into ExitFromTest.
    CONTEXT context;
    std::memset(&context, 0, sizeof context);
    // Covers the stack and instruction pointers and the flags. The general registers stay as they
    // are, which does no harm since AsmResumable loads eax itself.
    context.ContextFlags = CONTEXT_CONTROL;
    ASSERT_TRUE(GetThreadContext(thread, &context));
    // Goes 1024 bytes below the part of the stack in use and rounds down to 16: an Esp of
    // 0x0061FF2C gives 0x0061FB20.
    const DWORD stack = (context.Esp - 1024) & ~15u;
    *reinterpret_cast<DWORD*>(stack) = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(&ExitFromTest));
    // The top of the stack is now the address of ExitFromTest, which the ret of AsmResumable will
    // pop.
    context.Esp = stack;
    context.Eip = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(Code(&AsmResumable))) + 1;
    ASSERT_TRUE(SetThreadContext(thread, &context));

    void* trampoline = nullptr;
    ASSERT_EQ(MH_CreateHook(Code(&AsmResumable), Code(&ResumableDetour), &trampoline), MH_OK);
    // Enabling overwrites the bytes the parked thread would run next, so MH_EnableHook must also
    // move its instruction pointer.
    ASSERT_EQ(MH_EnableHook(MH_ALL_HOOKS), MH_OK);
    std::memset(&context, 0, sizeof context);
    context.ContextFlags = CONTEXT_CONTROL;
    ASSERT_TRUE(GetThreadContext(thread, &context));
    // The nop is one byte long in the target and in the trampoline, so byte 1 of one corresponds
    // to byte 1 of the other.
    EXPECT_EQ(context.Eip, static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(trampoline)) + 1);

    // The thread loads 0x1234 in the trampoline, jumps back into the target for the store, and
    // returns into ExitFromTest.
    ResumeThread(thread);
    EXPECT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_EQ(asmResumedValue, 0x1234);
    // The thread was already past the entry when the jump was written there, so it must not pass
    // through the detour.
    EXPECT_EQ(detourCalls, 0);
}

TEST_F(InlineHook, Direct3D9EndSceneIsHookedThroughTheDeviceTable) {
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "VistraneHookTestWindow";
    RegisterClassA(&windowClass);
    const HWND window = CreateWindowA(windowClass.lpszClassName, "hook test", WS_OVERLAPPEDWINDOW, 0, 0, 320,
                                      240, nullptr, nullptr, instance, nullptr);
    ASSERT_NE(window, nullptr);
    IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(direct3d, nullptr);
    D3DPRESENT_PARAMETERS parameters = {};
    parameters.Windowed = TRUE;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    // In windowed mode this takes the format of the current display, so the test does not depend
    // on the desktop's colour depth.
    parameters.BackBufferFormat = D3DFMT_UNKNOWN;
    parameters.hDeviceWindow = window;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                     D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device),
              D3D_OK);

    // A COM object starts with the pointer to its method table. Counted from 0 and with the three
    // IUnknown methods first, EndScene is entry 42 of IDirect3DDevice9.
    void* endScene = (*reinterpret_cast<void***>(device))[42];
    const std::uint8_t* bytes = static_cast<const std::uint8_t*>(endScene);
    std::printf("EndScene starts with %02X %02X %02X %02X %02X %02X\n", bytes[0], bytes[1], bytes[2],
                bytes[3], bytes[4], bytes[5]);
    // Hooks the code that the entry points to and leaves the table itself as it is.
    ASSERT_EQ(MH_CreateHook(endScene, Code(&EndSceneDetour), Slot(&originalEndScene)), MH_OK);
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    ASSERT_EQ(MH_EnableHook(MH_ALL_HOOKS), MH_OK);
    QueryPerformanceCounter(&end);
    std::printf("MH_EnableHook with a Direct3D 9 device alive: %.0f us\n", Microseconds(start, end));

    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 64), 1.0f, 0), D3D_OK);
        EXPECT_EQ(device->BeginScene(), D3D_OK);
        EXPECT_EQ(device->EndScene(), D3D_OK);
        EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    }
    // One EndScene for each of the three frames. The counter is read before the extra call below,
    // which also passes through the detour.
    EXPECT_EQ(detourCalls, 3);
    EXPECT_EQ(endSceneDevice, device);
    // Without a scene the device's own EndScene still refuses, through the detour.
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);

    // The hook comes off while the device still exists. Then the device goes before the Direct3D
    // object that made it, and the window it presents to goes last.
    EXPECT_EQ(MH_DisableHook(endScene), MH_OK);
    device->Release();
    direct3d->Release();
    DestroyWindow(window);
}

} // namespace
} // namespace vistrane
