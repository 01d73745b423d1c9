# The overlay tests build their UI contexts from the same TrueType files that the plug-in embeds.
target_compile_definitions(vistrane_tests PRIVATE VISTRANE_FONT_BODY="${VISTRANE_FONT_BODY}"
                                                  VISTRANE_FONT_DISPLAY="${VISTRANE_FONT_DISPLAY}")
