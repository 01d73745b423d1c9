# The portable settings writer against the platform's private-profile writer in a real Windows
# process (under Wine): the same bytes for the writes the tool makes, read back by the parser.
add_executable(settings_writer_test ${CMAKE_CURRENT_SOURCE_DIR}/settings_writer_test.cpp)
target_compile_options(settings_writer_test PRIVATE ${VISTRANE_WARNINGS})
target_link_libraries(settings_writer_test PRIVATE vistrane_core gtest_win)
add_test(NAME settings_writer_test COMMAND settings_writer_test)
set_tests_properties(settings_writer_test PROPERTIES TIMEOUT 120)
