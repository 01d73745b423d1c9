#include "host/host_game.h"

namespace vistrane {

#ifdef _WIN32
HostFunctions hostFunctions = {
    reinterpret_cast<HostLookAtFunction>(static_cast<std::uintptr_t>(HostGame::hostLookAt)),
    reinterpret_cast<HostVoidFunction>(static_cast<std::uintptr_t>(HostGame::hostRemoveTireSkids)),
};
#else
HostFunctions hostFunctions = {nullptr, nullptr};
#endif

} // namespace vistrane
