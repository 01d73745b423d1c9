# The hooking module under Wine: hooks on functions of the test program, on kernel32 and on a
# Direct3D 9 device's EndScene.
add_executable(hook_test
    ${CMAKE_CURRENT_SOURCE_DIR}/hook_test.cpp
    ${PROJECT_SOURCE_DIR}/src/host/inline_hook_win32.cpp
    ${PROJECT_SOURCE_DIR}/src/host/code_protection_win32.cpp)
target_compile_options(hook_test PRIVATE ${VISTRANE_WARNINGS})
target_link_libraries(hook_test PRIVATE vistrane_core gtest_win d3d9)
add_test(NAME hook_test COMMAND hook_test)
set_tests_properties(hook_test PROPERTIES TIMEOUT 300)
