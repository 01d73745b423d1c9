// The one lock of the tool. The host may dispatch its window messages on another thread than the
// one that renders; the frame update, the camera override and the hotkeys hold this lock while
// they touch shared state, so their effects never interleave. It is re-entrant because a window
// message can arrive on the render thread while the frame update itself runs (a cursor move, for
// instance).
#pragma once

#include <mutex>

namespace vistrane {

std::recursive_mutex& ToolMutex();

using ToolLock = std::lock_guard<std::recursive_mutex>;

} // namespace vistrane
