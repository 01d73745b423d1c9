// Output files of the track tool, written whole or not at all.
#pragma once

#include <string>

namespace vistrane {

// The temporary file that WriteOutputFile writes first: path + ".tmp-" + the process id, in the
// same folder as path.
std::string TemporaryPathFor(const std::string& path);

// Writes bytes to the temporary file, closes it, then puts it in path's place in one step,
// replacing an existing file. False, with a message naming the file and the reason, when any
// step fails; the temporary file is then removed and an existing file at path is left as it was.
bool WriteOutputFile(const std::string& path, const std::string& bytes, std::string& error);

} // namespace vistrane
