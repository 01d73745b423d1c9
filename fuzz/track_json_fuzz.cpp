// vistrane-track's JSON reader takes files edited by hand. Whatever the text, it is either refused
// with a message, or read into a track whose JSON reads back to the same track file bytes and
// the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cli/track_json.h"
#include "tracks/track_file_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vistrane;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::int32_t mode = -1;
    TrackNodes nodes;
    std::string error;
    if (!TrackFromJson(text, mode, nodes, error)) {
        if (error.empty() || !nodes.empty()) std::abort();
        return 0;
    }
    if (mode < -1 || mode > 2) std::abort();
    std::string json;
    if (!TrackToJson(mode, nodes, json, error)) std::abort();
    std::int32_t againMode = -1;
    TrackNodes again;
    if (!TrackFromJson(json, againMode, again, error) || againMode != mode) std::abort();
    if (TrackFileBytes(mode, nodes) != TrackFileBytes(againMode, again)) std::abort();
    std::string jsonAgain;
    if (!TrackToJson(againMode, again, jsonAgain, error) || jsonAgain != json) std::abort();
    return 0;
}
