// The library's version as it was built, for a program to compare with the header it used.
#include "epd_core.h"

#define EPD_STRINGIFY(x) #x
#define EPD_VERSION_STRING(major, minor, patch) \
    EPD_STRINGIFY(major)                        \
    "." EPD_STRINGIFY(minor) "." EPD_STRINGIFY(patch)

uint32_t epd_version(void) { return EPD_VERSION; }

const char *epd_version_text(void)
{
    return EPD_VERSION_STRING(EPD_VERSION_MAJOR, EPD_VERSION_MINOR, EPD_VERSION_PATCH);
}
