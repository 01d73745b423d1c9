# vistrane-track.exe under Wine: the worked example of tests/cli/track_tool_program.cmake, run by
# the Windows program (MinGW's C runtime, MoveFileEx replacing files, 32-bit floats through the
# x86 calling convention).
add_test(NAME track_tool_exe
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:vistrane_track> -DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}
            -DDATA=${PROJECT_SOURCE_DIR}/tests/cli/data -DFOLDER=${CMAKE_CURRENT_BINARY_DIR}/track_tool_run
            -P ${PROJECT_SOURCE_DIR}/tests/cli/track_tool_program.cmake)
set_tests_properties(track_tool_exe PROPERTIES TIMEOUT 300)
