// The soak: pseudo-random input from a fixed seed, frame after frame, with device resets every
// few hundred frames. Everything random comes from one generator seeded by the scenario, so a
// run repeats exactly; the seed is printed first.
#include "soak.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host_map.h"
#include "standin_host.h"

namespace vistrane {

namespace {

// xorshift32: small, and the same sequence on every machine.
struct Random {
    std::uint32_t state;
    std::uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // An integer in [low, high].
    int Between(int low, int high) {
        return low + static_cast<int>(Next() % static_cast<std::uint32_t>(high - low + 1));
    }
    // True once in `count` calls on average.
    bool OneIn(int count) { return Next() % static_cast<std::uint32_t>(count) == 0; }
};

struct Binding {
    const char* name;
    int fallback;
    int key = 0;
};

// The hotkeys that toggle or fire once, and those held for a span.
Binding pressedKeys[] = {
    {"ToggleUI", 0x70},  {"ToggleCamera", 0x71}, {"PauseGame", 0x74}, {"AddCameraNode", 0x75},
    {"PlayTrack", 0x76}, {"StopTrack", 0x77},    {"ToggleHUD", 0x72}, {"ToggleMouseInput", 0x73},
};
Binding heldKeys[] = {
    {"MoveCameraForward", 0x57}, {"MoveCameraBackward", 0x53}, {"MoveCameraLeft", 0x41},
    {"MoveCameraRight", 0x44},   {"MoveCameraUp", 0x45},       {"MoveCameraDown", 0x51},
    {"RotateCameraLeft", 0x25},  {"RotateCameraRight", 0x27},  {"RotateCameraUp", 0x26},
    {"RotateCameraDown", 0x28},  {"RollCameraLeft", 0x5A},     {"RollCameraRight", 0x43},
    {"IncreaseFOV", 0x6B},       {"DecreaseFOV", 0x6D},
};

// The key of each binding, as the plug-in reads it from its settings file.
void ReadBindings() {
    char path[MAX_PATH] = {};
    GetFullPathNameA("scripts\\HalvrenVistrane.ini", sizeof path, path, nullptr);
    auto read = [&](Binding& binding) {
        char text[64] = {};
        GetPrivateProfileStringA("HOTKEYS", binding.name, "", text, sizeof text, path);
        const unsigned long key = std::strtoul(text, nullptr, 0);
        binding.key = key > 0 && key < 256 ? static_cast<int>(key) : binding.fallback;
    };
    for (Binding& binding : pressedKeys) read(binding);
    for (Binding& binding : heldKeys) read(binding);
}

struct MemorySample {
    std::size_t privateBytes = 0; // committed private memory of the process
    std::size_t heapBytes = 0;    // bytes in use in all of the process's heaps
    std::size_t heapBlocks = 0;
};

MemorySample SampleMemory() {
    MemorySample sample;
    // Wine leaves PrivateUsage at zero, so the committed private regions are added up instead.
    MEMORY_BASIC_INFORMATION region = {};
    for (const char* at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;
         at = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            sample.privateBytes += region.RegionSize;
        if (static_cast<const char*>(region.BaseAddress) + region.RegionSize <= at) break;
    }
    HANDLE heaps[64];
    const DWORD count = GetProcessHeaps(64, heaps);
    for (DWORD i = 0; i < count && i < 64; ++i) {
        if (!HeapLock(heaps[i])) continue;
        PROCESS_HEAP_ENTRY entry = {};
        while (HeapWalk(heaps[i], &entry)) {
            if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) {
                sample.heapBytes += entry.cbData;
                ++sample.heapBlocks;
            }
        }
        HeapUnlock(heaps[i]);
    }
    return sample;
}

void PrintSample(const char* when, const MemorySample& sample) {
    std::printf("---- soak memory %-16s private %9lu bytes, heaps %9lu bytes in %6lu blocks\n", when,
                static_cast<unsigned long>(sample.privateBytes), static_cast<unsigned long>(sample.heapBytes),
                static_cast<unsigned long>(sample.heapBlocks));
    std::fflush(stdout);
}

long Growth(std::size_t from, std::size_t to) {
    return static_cast<long>(to) - static_cast<long>(from);
}

struct Soak {
    Random random;
    bool keyDown[256] = {};
    std::vector<std::pair<int, int>> releases; // key, frame to release it at
    bool buttonDown = false;
    int buttonUpAt = 0;
    int pendingClickAt = -1; // frame at which a moved-to point gets its button press
    POINT clickPoint = {};
    int nextReset = 0;
    int warmUp = 0; // the first reset from this frame on takes the warm-up sample
    bool warmSampled = false;
    MemorySample warm;
    int nodesAtWarm = 0;
    int resetsAtWarm = 0;
    WORD padButtons = 0;
    bool padConnected = false;

    // Figures.
    int keyPresses = 0;
    int keyHolds = 0;
    int mouseMoves = 0;
    int clicks = 0;
    int wheels = 0;
    int padChanges = 0;
    int resets = 0;
    int resetFailures = 0;
    int nodeAdds = 0; // AddCameraNode presses and X edges of a connected pad
    int lostFrames = 0;
    int lostScenes = 0;
    int lostDetours = 0;
    int lostWndProc = 0;
    int overlayFrames = 0;
};

void PostKey(Soak& soak, int key, bool down) {
    const UINT scan = MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC);
    LPARAM lParam = 1 | (static_cast<LPARAM>(scan & 0xFF) << 16);
    if (!down) {
        lParam |= (1 << 30) | (static_cast<LPARAM>(1) << 31);
    } else if (soak.keyDown[key]) {
        lParam |= 1 << 30;
    }
    soak.keyDown[key] = down;
    PostMessageW(host.window, down ? WM_KEYDOWN : WM_KEYUP, static_cast<WPARAM>(key), lParam);
}

void PostMouse(UINT message, POINT point, WPARAM wParam) {
    POINT screen = point;
    ClientToScreen(host.window, &screen);
    SetCursorPos(screen.x, screen.y);
    PostMessageW(host.window, message, wParam, MAKELPARAM(point.x, point.y));
}

POINT RandomPoint(Random& random) {
    if (random.OneIn(6)) {
        // One of the window's edges or corners.
        const int x =
            random.OneIn(2) ? (random.OneIn(2) ? 0 : host.width - 1) : random.Between(0, host.width - 1);
        const int y =
            random.OneIn(2) ? (random.OneIn(2) ? 0 : host.height - 1) : random.Between(0, host.height - 1);
        return {x, y};
    }
    return {random.Between(0, host.width - 1), random.Between(0, host.height - 1)};
}

// A point of the overlay: a tab of the main window's tab bar, or anywhere in the main window
// (it stands at (60, 60), 700 wide), where its tabs' controls and the popups are.
POINT OverlayPoint(Random& random) {
    static const int tabs[] = {136, 273, 410, 547, 684};
    if (random.OneIn(4)) {
        return {tabs[random.Between(0, 4)] + random.Between(-30, 30), 138 + random.Between(-6, 6)};
    }
    return {random.Between(60, 760), random.Between(60, 590)};
}

// The input of one frame.
void Step(Soak& soak, int frame) {
    Random& random = soak.random;
    const bool overlayShown = Peek<std::uint8_t>(StandinMap::uiToggleByte) == 0;

    for (std::size_t i = 0; i < soak.releases.size();) {
        if (soak.releases[i].second <= frame) {
            PostKey(soak, soak.releases[i].first, false);
            soak.releases[i] = soak.releases.back();
            soak.releases.pop_back();
        } else {
            ++i;
        }
    }

    // A hotkey press, released one to three frames later. ToggleUI comes more often, so the
    // overlay shows for a good share of the run.
    if (random.OneIn(25)) {
        const Binding& binding =
            random.OneIn(3) ? pressedKeys[0] : pressedKeys[random.Between(0, std::size(pressedKeys) - 1)];
        if (!soak.keyDown[binding.key]) {
            PostKey(soak, binding.key, true);
            soak.releases.emplace_back(binding.key, frame + random.Between(1, 3));
            ++soak.keyPresses;
            if (binding.key == pressedKeys[3].key) ++soak.nodeAdds;
        }
    }
    // A camera key held for a span.
    if (random.OneIn(12)) {
        const Binding& binding = heldKeys[random.Between(0, std::size(heldKeys) - 1)];
        if (!soak.keyDown[binding.key]) {
            PostKey(soak, binding.key, true);
            soak.releases.emplace_back(binding.key, frame + random.Between(2, 90));
            ++soak.keyHolds;
        }
    }

    // The mouse: moves anywhere (edges too); clicks and the wheel on the overlay while it shows.
    // Whether the overlay shows is the plug-in's doing, so the draws come first, whatever it is:
    // the input stays the same from one build to the next.
    const int holdFor = random.Between(1, 4);
    const bool move = random.OneIn(4);
    const POINT movePoint = RandomPoint(random);
    const bool click = random.OneIn(6);
    const POINT clickPoint = OverlayPoint(random);
    const int clickDelay = random.Between(1, 2);
    const bool wheel = random.OneIn(40);
    const POINT wheelPoint = OverlayPoint(random);
    const bool wheelUp = random.OneIn(2);
    if (soak.buttonDown && frame >= soak.buttonUpAt) {
        PostMouse(WM_LBUTTONUP, soak.clickPoint, 0);
        soak.buttonDown = false;
    }
    if (soak.pendingClickAt >= 0 && frame >= soak.pendingClickAt) {
        PostMouse(WM_LBUTTONDOWN, soak.clickPoint, MK_LBUTTON);
        soak.pendingClickAt = -1;
        soak.buttonDown = true;
        soak.buttonUpAt = frame + holdFor;
        ++soak.clicks;
    }
    if (move) {
        PostMouse(WM_MOUSEMOVE, movePoint, soak.buttonDown ? MK_LBUTTON : 0);
        if (soak.buttonDown) soak.clickPoint = movePoint; // a drag: the button comes up here
        ++soak.mouseMoves;
    }
    if (overlayShown && !soak.buttonDown && soak.pendingClickAt < 0 && click) {
        soak.clickPoint = clickPoint;
        PostMouse(WM_MOUSEMOVE, clickPoint, 0);
        soak.pendingClickAt = frame + clickDelay;
    }
    if (overlayShown && wheel) {
        POINT screen = wheelPoint;
        ClientToScreen(host.window, &screen);
        PostMouse(WM_MOUSEMOVE, wheelPoint, 0);
        PostMessageW(host.window, WM_MOUSEWHEEL, MAKEWPARAM(0, wheelUp ? WHEEL_DELTA : -WHEEL_DELTA),
                     MAKELPARAM(screen.x, screen.y));
        ++soak.wheels;
    }

    // The gamepad: sticks, triggers, button edges, and now and then unplugged or plugged in.
    GamepadChannel* pad = host.gamepad;
    if (pad != nullptr) {
        bool changed = false;
        if (random.OneIn(150)) {
            soak.padConnected = !soak.padConnected;
            pad->connected = soak.padConnected ? 1 : 0;
            changed = true;
        }
        if (random.OneIn(20)) {
            const bool still = random.OneIn(3);
            pad->state.Gamepad.sThumbLX = still ? 0 : static_cast<SHORT>(random.Between(-32768, 32767));
            pad->state.Gamepad.sThumbLY = still ? 0 : static_cast<SHORT>(random.Between(-32768, 32767));
            pad->state.Gamepad.sThumbRX = still ? 0 : static_cast<SHORT>(random.Between(-32768, 32767));
            pad->state.Gamepad.sThumbRY = still ? 0 : static_cast<SHORT>(random.Between(-32768, 32767));
            changed = true;
        }
        if (random.OneIn(25)) {
            pad->state.Gamepad.bLeftTrigger = static_cast<BYTE>(random.OneIn(3) ? 0 : random.Between(0, 255));
            pad->state.Gamepad.bRightTrigger =
                static_cast<BYTE>(random.OneIn(3) ? 0 : random.Between(0, 255));
            changed = true;
        }
        if (random.OneIn(15)) {
            // A, B and X, with the shoulders and the pad's other buttons now and then.
            WORD buttons = 0;
            if (random.OneIn(4)) buttons |= XINPUT_GAMEPAD_A;
            if (random.OneIn(4)) buttons |= XINPUT_GAMEPAD_B;
            if (random.OneIn(4)) buttons |= XINPUT_GAMEPAD_X;
            if (random.OneIn(8)) buttons |= static_cast<WORD>(random.Next() & 0x03FF);
            if (soak.padConnected && (buttons & ~soak.padButtons & XINPUT_GAMEPAD_X) != 0) ++soak.nodeAdds;
            soak.padButtons = buttons;
            pad->state.Gamepad.wButtons = buttons;
            changed = true;
        }
        if (changed) {
            ++pad->state.dwPacketNumber;
            ++soak.padChanges;
        }
    }

    if (frame >= soak.nextReset) {
        if (ResetHostDevice()) {
            ++soak.resets;
        } else {
            ++soak.resetFailures;
        }
        if (!soak.warmSampled && frame >= soak.warmUp) {
            soak.warm = SampleMemory();
            soak.warmSampled = true;
            soak.nodesAtWarm = soak.nodeAdds;
            soak.resetsAtWarm = soak.resets;
            char when[40];
            std::snprintf(when, sizeof when, "at frame %d", frame);
            PrintSample(when, soak.warm);
        }
        soak.nextReset = frame + random.Between(150, 400);
    }
    soak.overlayFrames += overlayShown ? 1 : 0;
}

// One frame, with the checks that the host still renders through the plug-in: the frame
// completes, the plug-in's EndScene detour runs (it polls the gamepad once a frame), the scene
// that EndScene closed lets the next one begin, and the detours and window procedure stay.
void CheckedFrame(Soak& soak, LONG_PTR wndProc) {
    const std::uint32_t frames = host.frames;
    const std::uint32_t scenes = host.scenes;
    const LONG polls = host.gamepad != nullptr ? host.gamepad->polls : 0;
    RunFrame();
    soak.lostFrames += host.frames == frames + 1 ? 0 : 1;
    soak.lostScenes += host.scenes == scenes + 1 ? 0 : 1;
    if (host.gamepad != nullptr && host.gamepad->polls != polls + 1) ++soak.lostScenes;
    soak.lostDetours += EndSceneDetoured() && CameraUpdateDetoured() ? 0 : 1;
    soak.lostWndProc += GetWindowLongPtrW(host.window, GWLP_WNDPROC) == wndProc ? 0 : 1;
}

} // namespace

void RunSoak(int frames, std::uint32_t seed, SoakReport report) {
    ReadBindings();
    Soak soak;
    soak.random.state = seed != 0 ? seed : 1;
    soak.nextReset = soak.random.Between(150, 400);
    soak.warmUp = frames > 1000 ? 500 : frames / 2;
    std::printf("---- soak: %d frames from seed %lu (warm-up %d frames)\n", frames,
                static_cast<unsigned long>(seed), soak.warmUp);
    std::fflush(stdout);

    // Memory is sampled straight after a device Reset: the overlay is torn down then and the
    // device has dropped the buffers it builds lazily while drawing (some 88 MB under Wine), so
    // the samples compare like with like.
    const LONG_PTR wndProc = GetWindowLongPtrW(host.window, GWLP_WNDPROC);
    const bool startReset = ResetHostDevice();
    const MemorySample start = SampleMemory();
    PrintSample("at the start", start);
    for (int frame = 0; frame < frames; ++frame) {
        Step(soak, frame);
        CheckedFrame(soak, wndProc);
    }

    // Let go of everything and let the plug-in settle; then the last sample.
    for (const auto& release : soak.releases) PostKey(soak, release.first, false);
    soak.releases.clear();
    if (soak.buttonDown) PostMouse(WM_LBUTTONUP, soak.clickPoint, 0);
    if (host.gamepad != nullptr) {
        host.gamepad->connected = 0;
        host.gamepad->state = XINPUT_STATE{};
        ++host.gamepad->state.dwPacketNumber;
    }
    for (int i = 0; i < 10; ++i) CheckedFrame(soak, wndProc);
    if (ResetHostDevice()) {
        ++soak.resets;
    } else {
        ++soak.resetFailures;
    }
    const MemorySample end = SampleMemory();
    PrintSample("at the end", end);
    if (!soak.warmSampled) soak.warm = start;
    const MemorySample& warm = soak.warm;
    const int nodes = soak.nodeAdds - soak.nodesAtWarm;
    const int resets = soak.resets - soak.resetsAtWarm;

    std::printf("---- soak: %d frames (%d with the overlay shown), %d resets in the run, %d hotkey presses, "
                "%d held keys, %d mouse moves, %d clicks, %d wheel turns, %d gamepad changes, %d node adds "
                "(%d after warm-up)\n",
                frames, soak.overlayFrames, soak.resets, soak.keyPresses, soak.keyHolds, soak.mouseMoves,
                soak.clicks, soak.wheels, soak.padChanges, soak.nodeAdds, nodes);
    std::printf("---- soak: growth after warm-up (%d resets): private %+ld bytes, heaps %+ld bytes in %+ld "
                "blocks\n",
                resets, Growth(warm.privateBytes, end.privateBytes), Growth(warm.heapBytes, end.heapBytes),
                Growth(warm.heapBlocks, end.heapBlocks));
    std::fflush(stdout);

    char text[256];
    std::snprintf(text, sizeof text, "%d frames completed, each one after the other", frames + 10);
    report(soak.lostFrames == 0, text);
    std::snprintf(text, sizeof text,
                  "EndScene reached the plug-in and the device every frame (%d frames missed)",
                  soak.lostScenes);
    report(soak.lostScenes == 0, text);
    std::snprintf(text, sizeof text, "the detours stayed live (%d frames without)", soak.lostDetours);
    report(soak.lostDetours == 0, text);
    std::snprintf(text, sizeof text, "the window procedure stayed the plug-in's (%d frames not)",
                  soak.lostWndProc);
    report(soak.lostWndProc == 0, text);
    std::snprintf(text, sizeof text, "%d device resets, %d failed", soak.resets, soak.resetFailures);
    report(startReset && soak.resetFailures == 0 && soak.resets > 0, text);

    // The bound on heap growth after warm-up:
    // - 64 KiB for what the allocators and the overlay's settings keep as they settle;
    // - 256 bytes for each node that may have been added (a node is 96 bytes, and its track's
    //   storage at most doubles when it grows), and as much for each click, any of which may add
    //   a node or a track from the overlay;
    // - 256 bytes for each device Reset: Wine's Reset itself keeps 160 bytes of the process heap
    //   each time (two blocks of 68 and 92 bytes), with or without the plug-in.
    const long bound = 64L * 1024L + 256L * (nodes + soak.clicks + resets);
    const long heapGrowth = Growth(warm.heapBytes, end.heapBytes);
    std::snprintf(text, sizeof text, "heap use after warm-up grew %ld bytes, bound %ld", heapGrowth, bound);
    report(heapGrowth < bound, text);
    // Committed private memory moves in whole pages and heap segments: the bound is 2 MiB.
    const long privateGrowth = Growth(warm.privateBytes, end.privateBytes);
    std::snprintf(text, sizeof text, "private memory after warm-up grew %ld bytes, bound %ld", privateGrowth,
                  2L * 1024L * 1024L);
    report(privateGrowth < 2L * 1024L * 1024L, text);
}

} // namespace vistrane
