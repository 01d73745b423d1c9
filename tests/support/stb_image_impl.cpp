// The PNG decoder the render tests read frames back with (stb_image, Debian's libstb-dev).
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include "stb_image.h"
