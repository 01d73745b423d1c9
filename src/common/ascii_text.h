// ASCII letter case as the settings files read it (section and key names, hex digits): only A-Z
// and a-z fold, every other byte (UTF-8 included) compares as it is.
#pragma once

#include <cstddef>
#include <string>

namespace vistrane {

inline char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

} // namespace vistrane
