// Whether the tool lock is free at a given moment, as another thread would find it.
#pragma once

#include <thread>

#include "common/tool_lock.h"

namespace vistrane::test {

// Whether another thread could take the tool lock just now (it takes it and lets go at once).
inline bool ToolLockFree() {
    bool free = false;
    std::thread other([&free] {
        if (ToolMutex().try_lock()) {
            free = true;
            ToolMutex().unlock();
        }
    });
    other.join();
    return free;
}

} // namespace vistrane::test
