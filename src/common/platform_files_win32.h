// The platform table's file and clock calls bound to Win32.
#pragma once

namespace vistrane {

// The replace (MoveFileExA), the flush to disk (FlushFileBuffers), folders (CreateDirectoryA,
// FindFirstFileA), the clock (QueryPerformanceCounter) and the local time (GetLocalTime).
void BindPlatformFiles();

} // namespace vistrane
