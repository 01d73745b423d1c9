// The render's Direct3D 9 and Win32 side: reading the host's back buffer and making folders.
#pragma once

#include "common/platform.h"

namespace vistrane {

// The render's side of the platform table: the functions below and ReleaseRenderCapture.
RenderHooks Win32RenderHooks();

// Releases the surfaces the back-buffer reads keep between frames. A device Reset fails while a
// surface of the default pool lives, so the Reset update calls this first (through
// platform.renderHooks.releaseSurfaces); the next read makes them again for the device as it is then.
// Runs under the tool lock.
void ReleaseRenderCapture();

} // namespace vistrane
