// A writer of "key=value" lines in sectioned settings files with the behaviour of the platform's
// private-profile writer: section and key matched ignoring letter case, an existing key's line
// replaced, a missing section or key added, every other line (comments included) kept.
#pragma once

namespace vistrane {

void WriteProfileStringPortable(const char* section, const char* key, const char* value, const char* path);

} // namespace vistrane
