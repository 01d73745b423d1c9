// Files that are replaced whole or not at all. The new bytes go to a temporary file in the
// target's folder and are flushed to the disk; the temporary file then takes the target's place in
// one step (platform.replaceFile). When any step fails the target keeps its old bytes and the
// temporary file is removed, so that a full disk or a crash never leaves a half-written file where
// a good one was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vistrane {

// A written temporary file, waiting to replace its target.
struct TempFile {
    std::string path;     // the target
    std::string tempPath; // the temporary file beside it; empty once it is gone
};

// Writes the bytes to a new temporary file beside path (path + ".<n>.saving") and flushes it to
// the disk. False when any step fails; no temporary file is left then.
bool WriteTempFile(const std::string& path, const void* data, std::size_t size, TempFile& temp);
// Puts the temporary file in its target's place. False when that fails; the target is then as it
// was and the temporary file is removed.
bool ReplaceWithTempFile(TempFile& temp);
// Removes the temporary file without touching the target.
void DiscardTempFile(TempFile& temp);

// WriteTempFile, then ReplaceWithTempFile.
bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size);

// Reads a whole file: false when it cannot be opened or not read to its end (a folder, a read
// error); bytes is then empty, and *missing (when given) tells whether the file does not exist.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, bool* missing = nullptr);

// True for the names that WriteTempFile gives its temporary files ("x.bin.12.saving").
bool IsTempFileName(const std::string& name);
// Removes the temporary files left in a folder by saves that the end of the process cut short.
void RemoveLeftoverTempFiles(const std::string& folder);

} // namespace vistrane
