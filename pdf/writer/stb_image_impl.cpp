// The one translation unit that compiles stb_image.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
// Failures are reported by their short codes ("outofmem", "too large"), which
// the writer tells apart.
#include <stb/stb_image.h>
