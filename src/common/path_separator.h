// The separator of folder names in the paths the tool makes: Windows' own in the plug-in, the
// POSIX one in the native build.
#pragma once

namespace vistrane {

#ifdef _WIN32
constexpr char pathSeparator = '\\';
#else
constexpr char pathSeparator = '/';
#endif

} // namespace vistrane
