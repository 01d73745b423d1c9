#include "tracks/track_changes.h"

#include <atomic>

namespace vistrane {

namespace {

std::atomic<std::uint32_t> trackChanges{0};

} // namespace

void NoteTrackChange() {
    trackChanges.fetch_add(1, std::memory_order_relaxed);
}

std::uint32_t TrackChangeCount() {
    return trackChanges.load(std::memory_order_relaxed);
}

} // namespace vistrane
