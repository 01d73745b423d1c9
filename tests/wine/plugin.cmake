# Tests of the plug-in DLL itself, under Wine. Paths given to the Windows programs go through
# Wine's Z: drive, which is the Unix root.
set(plugin_wine_path "Z:$<TARGET_FILE:vistrane_plugin>")

# What the host's loader sees in the file: i386 PE32 DLL, no exports, system imports only, fonts.
add_executable(plugin_pe_test ${CMAKE_CURRENT_LIST_DIR}/plugin_pe_test.cpp)
target_compile_options(plugin_pe_test PRIVATE ${VISTRANE_WARNINGS})
target_link_options(plugin_pe_test PRIVATE -static)
add_dependencies(plugin_pe_test vistrane_plugin)
add_test(NAME plugin_pe_file COMMAND plugin_pe_test "${plugin_wine_path}" "Z:${VISTRANE_FONT_BODY}"
         "Z:${VISTRANE_FONT_DISPLAY}")

# Test programs that hold host code at the host's addresses (host_code_space.h): a fixed image
# base below the host's code, and the reserved section placed over it.
set(host_code_link_options -static -Wl,--image-base=0x400000 -Wl,--disable-dynamicbase
    -Wl,--section-start=.hostcode=0x510000)

# Loaded into a process that is not the supported host, the plug-in refuses to load.
add_executable(plugin_refusal_test ${CMAKE_CURRENT_LIST_DIR}/plugin_refusal_test.cpp)
target_compile_options(plugin_refusal_test PRIVATE ${VISTRANE_WARNINGS})
target_link_options(plugin_refusal_test PRIVATE ${host_code_link_options})
add_dependencies(plugin_refusal_test vistrane_plugin)
add_test(NAME plugin_refuses_unsupported_host COMMAND plugin_refusal_test "${plugin_wine_path}")

# The host code patches and FilteredHostCall on host code at the host's addresses.
add_executable(plugin_patch_test ${CMAKE_CURRENT_LIST_DIR}/plugin_patch_test.cpp
    ${PROJECT_SOURCE_DIR}/src/host/host_patches_win32.cpp ${PROJECT_SOURCE_DIR}/src/host/filtered_call_win32.cpp
    ${PROJECT_SOURCE_DIR}/src/host/code_protection_win32.cpp)
target_compile_options(plugin_patch_test PRIVATE ${VISTRANE_WARNINGS})
target_link_libraries(plugin_patch_test PRIVATE vistrane_core)
target_link_options(plugin_patch_test PRIVATE ${host_code_link_options})
add_test(NAME plugin_host_patches COMMAND plugin_patch_test)

# The overlay on a real Direct3D 9 device, with the EndScene and Reset detours installed on it.
# It runs in a folder of its own that holds a "scripts" folder, as the host's folder does.
add_executable(plugin_overlay_test ${CMAKE_CURRENT_LIST_DIR}/plugin_overlay_test.cpp)
target_compile_options(plugin_overlay_test PRIVATE ${VISTRANE_WARNINGS})
target_link_libraries(plugin_overlay_test PRIVATE vistrane_glue d3d9)
# Linked above the host's code addresses, which the test fills with stand-ins of its own.
target_link_options(plugin_overlay_test PRIVATE -static -Wl,--image-base=0x20000000 -Wl,--disable-dynamicbase)
add_dependencies(plugin_overlay_test vistrane_plugin)
set(plugin_overlay_folder ${CMAKE_CURRENT_BINARY_DIR}/plugin_overlay_run)
file(MAKE_DIRECTORY ${plugin_overlay_folder}/scripts)
add_test(NAME plugin_overlay_on_device COMMAND plugin_overlay_test "${plugin_wine_path}"
         WORKING_DIRECTORY ${plugin_overlay_folder})

# A Windows program that crashes under Wine waits for a debugger: end such a run.
set_tests_properties(plugin_pe_file plugin_refuses_unsupported_host plugin_host_patches plugin_overlay_on_device
                     PROPERTIES TIMEOUT 120)
