// The last line of defence where the host calls into the tool. The host's code knows nothing of
// C++ exceptions: one that travels on into it ends the game in std::terminate. So every entry from
// the host (the EndScene, Reset and camera-update detours, the window procedure, the set-up
// thread) runs the tool's part of its work through AbsorbExceptions, puts the tool back into a
// usable state when that part was cut short, and goes on with the host's own part.
#pragma once

namespace vistrane {

// Runs work(); true when it returned, false when it threw (whatever it threw is dropped).
template <class Work> bool AbsorbExceptions(Work&& work) noexcept {
    try {
        work();
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace vistrane
