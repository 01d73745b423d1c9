# nlohmann/json, header-only, from Debian's nlohmann-json3-dev. Its headers are copied into a
# folder of the build tree that holds nothing else, so that the Windows build includes them
# without seeing the rest of the machine's /usr/include (whose C library headers are not MinGW's).
find_path(VISTRANE_JSON_INCLUDE_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
if(NOT VISTRANE_JSON_INCLUDE_DIR)
    message(FATAL_ERROR "nlohmann/json.hpp is missing: run tools/setup.sh (package nlohmann-json3-dev) first")
endif()
set(vistrane_json_dir ${CMAKE_BINARY_DIR}/json-include)
file(REMOVE_RECURSE ${vistrane_json_dir})
file(COPY ${VISTRANE_JSON_INCLUDE_DIR}/nlohmann DESTINATION ${vistrane_json_dir})
add_library(vistrane_json INTERFACE)
target_include_directories(vistrane_json SYSTEM INTERFACE ${vistrane_json_dir})
