#include "common/tool_lock.h"

namespace vistrane {

std::recursive_mutex& ToolMutex() {
    // Built on first use, never destroyed: host threads may still call in while the process ends.
    static std::recursive_mutex* mutex = new std::recursive_mutex;
    return *mutex;
}

} // namespace vistrane
