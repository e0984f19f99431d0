// Fonts by name: a fontconfig pattern ("DejaVu Sans", "DejaVu Sans:bold") to the file and
// face fontconfig's best match lies in, refused when that match is of another family than
// the one asked (fontconfig always offers some font, and a silent stand-in is a surprise).
#ifndef EPD_TEXT_FONT_LOOKUP_H
#define EPD_TEXT_FONT_LOOKUP_H

#include <stdint.h>

#include <string>

namespace epd_text {

// Whether `name` is taken as a font file's path rather than a pattern: it contains a '/',
// names something that exists, or ends as a font file's name does (".ttf", ".otf", ...), so
// that a missing file is reported as missing rather than as an unknown family.
bool names_a_path(const char *name);

struct FoundFont {
    std::string file;
    int32_t index = 0;   // the face within the file (collections, named instances)
    std::string family;  // the family fontconfig matched, for a person
};

// 0 and the match, or EPD_E_NO_SUCH_FONT (no font of the family asked; `found->family` then
// names what fontconfig offered instead, when it offered anything), EPD_E_ARGUMENT for a
// pattern fontconfig cannot parse, EPD_E_NO_MEMORY. Loads fontconfig's configuration for
// this one look-up and frees it after, so the core keeps none of it.
int find_font(const char *pattern, FoundFont *found);

}  // namespace epd_text

#endif
