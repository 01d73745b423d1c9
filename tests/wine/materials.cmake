# Material presets in a real Windows process (under Wine): the Materials folder relative to the
# working directory and the names written into it.
add_executable(materials_test ${CMAKE_CURRENT_SOURCE_DIR}/materials_test.cpp
    ${PROJECT_SOURCE_DIR}/src/common/platform_files_win32.cpp)
target_compile_options(materials_test PRIVATE ${VISTRANE_WARNINGS})
target_link_libraries(materials_test PRIVATE vistrane_core gtest_win)
add_test(NAME materials_test COMMAND materials_test)
set_tests_properties(materials_test PROPERTIES TIMEOUT 120)
