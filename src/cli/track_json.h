// The JSON form of a track file, for reading and editing by hand:
//
//   {
//     "mode": "Attach to car",
//     "nodes": [
//       {"number":1,"time":5.0,"speed":1.0,"position":[1.5,2.0,-3.0],"orientation":[0.0,0.0,0.0,1.0],"fov":50.0},
//       ...
//     ]
//   }
//
// "mode" is the camera mode's name ("Free", "Attach to car", "Look at car") or null for a track
// saved before its first node. Each node, in track order, has exactly the fields of a file
// record: "number" (a whole number), "time" (seconds from the previous node), "speed" (the game
// speed), "position" [x, y, z], "orientation" as a quaternion [x, y, z, w] and "fov" in degrees.
// Numbers are written in the shortest form that reads back as the same 32-bit float, so a file
// turned into JSON and back has the same bytes, and JSON read and written again is the same text.
#pragma once

#include <cstdint>
#include <string>

#include "tracks/track_manager.h"

namespace vistrane {

// The JSON text for a track of this mode and these nodes, one line per node. False, with a
// message naming the field (as in nodes[2].fov), when a value has no JSON form: JSON has no
// not-a-number or infinity.
bool TrackToJson(std::int32_t mode, const TrackNodes& nodes, std::string& json, std::string& error);

// Reads the JSON form. False, with a message naming the place, for text that is not JSON (line
// and column), a missing or unknown field, a value of the wrong type, a number out of range (a
// float beyond the 32-bit range, a node number beyond 32 bits) or a mode that is not one of the
// names; nodes then holds nothing from the text.
bool TrackFromJson(const std::string& text, std::int32_t& mode, TrackNodes& nodes, std::string& error);

} // namespace vistrane
