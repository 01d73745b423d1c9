// A count of the changes made to the tracks, for the autosave: every operation that changes what
// a track file of some track would hold (its nodes, its mode, its name, the list of tracks) adds
// one. It is atomic, so another thread can see that something changed without the tool's lock.
#pragma once

#include <cstdint>

namespace vistrane {

void NoteTrackChange();
std::uint32_t TrackChangeCount();

} // namespace vistrane
