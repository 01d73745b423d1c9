# The release's files, laid out as the archive unpacks them: the plug-in, its settings, the
# player's guide with its pictures and the changelog, and the guide where the ABOUT tab's button
# looks for it.
add_test(NAME package_contents
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DPLUGIN=$<TARGET_FILE:vistrane_plugin>
            -DSTAGE=${CMAKE_CURRENT_BINARY_DIR}/package_stage -P ${PROJECT_SOURCE_DIR}/tests/release/package_check.cmake)
