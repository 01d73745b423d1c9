#include "cli/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>

#include <process.h>
#else
#include <unistd.h>
#endif

namespace vistrane {

namespace {

// rename() on Windows refuses to replace an existing file; MoveFileEx does it in one step.
bool ReplaceFile(const std::string& from, const std::string& to, std::string& reason) {
#ifdef _WIN32
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    reason = "Windows error " + std::to_string(GetLastError());
    return false;
#else
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    reason = std::strerror(errno);
    return false;
#endif
}

} // namespace

std::string TemporaryPathFor(const std::string& path) {
#ifdef _WIN32
    const int process = _getpid();
#else
    const int process = static_cast<int>(getpid());
#endif
    return path + ".tmp-" + std::to_string(process);
}

bool WriteOutputFile(const std::string& path, const std::string& bytes, std::string& error) {
    const std::string temporary = TemporaryPathFor(path);
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    // The first failure of write, flush and close is the one reported.
    errno = 0;
    int failure = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) failure = errno ? errno : EIO;
    if (std::fflush(file) != 0 && !failure) failure = errno ? errno : EIO;
    if (std::fclose(file) != 0 && !failure) failure = errno ? errno : EIO;
    std::string reason;
    if (failure) {
        error = "cannot write " + path + ": " + std::strerror(failure);
    } else if (!ReplaceFile(temporary, path, reason)) {
        error = "cannot write " + path + ": " + reason;
    } else {
        return true;
    }
    std::remove(temporary.c_str());
    return false;
}

} // namespace vistrane
