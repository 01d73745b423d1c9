# The overlay's two TrueType faces, from Debian's font packages (tools/setup.sh installs them).
# Resource 104: the body face, a bold sans-serif. Resource 110: the display face, heavy and wide.
set(VISTRANE_FONT_BODY "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf" CACHE FILEPATH
    "TrueType file embedded as font resource 104")
set(VISTRANE_FONT_DISPLAY "/usr/share/fonts/truetype/lato/Lato-Black.ttf" CACHE FILEPATH
    "TrueType file embedded as font resource 110")
