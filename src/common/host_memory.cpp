#include "common/host_memory.h"

namespace vistrane {

#ifndef _WIN32
std::uintptr_t hostMemoryBase = 0;
#endif

} // namespace vistrane
