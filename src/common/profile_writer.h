// A writer of "key=value" lines in sectioned settings files with the behaviour of the platform's
// private-profile writer: section and key matched ignoring letter case, an existing key's line
// replaced, a missing section or key added, every other line (comments included) kept. The key's
// line is the key, "=" and the value text as given, leading blanks included ("MoveSpeed=
// 12.500000"), where the platform's writer may drop them.
#pragma once

namespace vistrane {

void WriteProfileStringPortable(const char* section, const char* key, const char* value, const char* path);

} // namespace vistrane
