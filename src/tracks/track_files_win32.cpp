// The Tracks folder listing on Windows. Names are listed in the active code page, the encoding
// in which the narrow file functions open them; a name that the code page cannot represent is
// left out of the list, since no narrow path could open it.
#include "tracks/track_files.h"

#include <windows.h>

#include <cwchar>
#include <string>

namespace vistrane {

namespace {

std::wstring WideFromNarrow(const std::string& text) {
    if (text.empty()) return std::wstring();
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    return wide;
}

// The name in the active code page; false when some character has no exact equivalent there.
bool NarrowFromWide(const wchar_t* wide, std::string& narrow) {
    const bool utf8 = GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* usedDefaultOut = utf8 ? nullptr : &usedDefault;
    const int length = WideCharToMultiByte(CP_ACP, flags, wide, -1, nullptr, 0, nullptr, usedDefaultOut);
    if (length <= 1 || usedDefault) return false;
    narrow.assign(static_cast<std::size_t>(length), '\0');
    if (WideCharToMultiByte(CP_ACP, flags, wide, -1, &narrow[0], length, nullptr, usedDefaultOut) != length ||
        usedDefault)
        return false;
    narrow.resize(static_cast<std::size_t>(length) - 1); // the terminator
    return true;
}

} // namespace

void ListTrackFiles() {
    trackPopups.fileList.clear();
    const std::wstring pattern = WideFromNarrow(trackFolder + "\\*");
    if (pattern.empty()) return;
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (std::wcscmp(entry.cFileName, L".") == 0 || std::wcscmp(entry.cFileName, L"..") == 0) continue;
        std::string name;
        if (NarrowFromWide(entry.cFileName, name)) trackPopups.fileList.push_back(std::move(name));
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}

} // namespace vistrane
