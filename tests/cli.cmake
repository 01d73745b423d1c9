# vistrane-track: its commands are linked into the native test binary, and the program itself
# runs the worked example of tests/cli/track_tool_program.cmake (tests/wine/cli.cmake runs the
# Windows program the same way under Wine).
target_link_libraries(vistrane_tests PRIVATE vistrane_track_tool)

add_test(NAME track_tool_program
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:vistrane_track> -DDATA=${CMAKE_CURRENT_SOURCE_DIR}/cli/data
            -DFOLDER=${CMAKE_CURRENT_BINARY_DIR}/track_tool_run -P ${CMAKE_CURRENT_SOURCE_DIR}/cli/track_tool_program.cmake)
