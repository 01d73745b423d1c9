#include "host/host_game.h"

namespace vistrane {

HostFunctions& hostFunctions = platform.hostFunctions;

} // namespace vistrane
