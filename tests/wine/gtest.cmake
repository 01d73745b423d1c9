# GoogleTest for the Windows build, compiled from Debian's source package (googletest). Windows
# test programs link gtest_win; it brings gtest_main (used unless the program has its own main)
# and links the programs statically, so that they run under Wine without MinGW's runtime DLLs.
set(VISTRANE_GTEST_SOURCE_DIR "/usr/src/googletest/googletest" CACHE PATH "GoogleTest source folder")
if(NOT EXISTS "${VISTRANE_GTEST_SOURCE_DIR}/src/gtest-all.cc")
    message(FATAL_ERROR "${VISTRANE_GTEST_SOURCE_DIR} holds no GoogleTest sources: run tools/setup.sh first")
endif()

add_library(gtest_win STATIC
    ${VISTRANE_GTEST_SOURCE_DIR}/src/gtest-all.cc
    ${VISTRANE_GTEST_SOURCE_DIR}/src/gtest_main.cc)
target_include_directories(gtest_win SYSTEM PUBLIC ${VISTRANE_GTEST_SOURCE_DIR}/include)
target_include_directories(gtest_win PRIVATE ${VISTRANE_GTEST_SOURCE_DIR})
target_compile_options(gtest_win PRIVATE -w)
target_link_options(gtest_win INTERFACE -static)
