// Fonts by name through fontconfig.
#include "epd_font_lookup.h"

#include <string.h>
#include <sys/stat.h>

#include <fontconfig/fontconfig.h>

#include "epd_core.h"

namespace epd_text {

namespace {

// fontconfig's generic families: asking for one of these means "whatever the system maps it
// to", so any match answers it.
bool generic_family(const FcChar8 *family)
{
    static const char *const kGeneric[] = {"sans-serif", "sans", "serif", "monospace", "mono",
                                           "cursive", "fantasy", "system-ui", "emoji", "math"};
    for (const char *g : kGeneric) {
        if (FcStrCmpIgnoreCase(family, (const FcChar8 *)g) == 0) {
            return true;
        }
    }
    return false;
}

// Whether any of the match's family names (a font may carry several, in several languages)
// is the one asked, ignoring case.
bool has_family(FcPattern *match, const FcChar8 *asked)
{
    FcChar8 *family = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; i++) {
        if (FcStrCmpIgnoreCase(family, asked) == 0) {
            return true;
        }
    }
    return false;
}

// The family asked is the pattern's first as parsed: substitution puts the configured
// preferences before a generic family and the fallbacks after any.
std::string asked_family(FcPattern *asked)
{
    FcChar8 *family = nullptr;
    return FcPatternGetString(asked, FC_FAMILY, 0, &family) == FcResultMatch ? (const char *)family
                                                                             : std::string();
}

int best_match(FcConfig *config, FcPattern *asked, FoundFont *found)
{
    const std::string wanted = asked_family(asked);
    if (!FcConfigSubstitute(config, asked, FcMatchPattern)) {
        return EPD_E_NO_MEMORY;
    }
    FcDefaultSubstitute(asked);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(config, asked, &result);
    if (match == nullptr) {
        return EPD_E_NO_SUCH_FONT;
    }
    FcChar8 *family = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch) {
        found->family = (const char *)family;
    }
    const FcChar8 *w = (const FcChar8 *)wanted.c_str();
    int e = !wanted.empty() && !generic_family(w) && !has_family(match, w) ? EPD_E_NO_SUCH_FONT
                                                                           : EPD_OK;
    FcChar8 *file = nullptr;
    int index = 0;
    if (e == EPD_OK && FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) {
        e = EPD_E_NO_SUCH_FONT;
    }
    if (e == EPD_OK) {
        found->file = (const char *)file;
        found->index = FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch ? index : 0;
    }
    FcPatternDestroy(match);
    return e;
}

bool ends_with(const char *s, size_t n, const char *suffix)
{
    const size_t k = strlen(suffix);
    return n >= k && strcasecmp(s + n - k, suffix) == 0;
}

}  // namespace

bool names_a_path(const char *name)
{
    if (strchr(name, '/') != nullptr) {
        return true;
    }
    struct stat st;
    if (lstat(name, &st) == 0) {
        return true;
    }
    static const char *const kFontFiles[] = {".ttf", ".otf", ".ttc", ".otc", ".pcf", ".pcf.gz",
                                             ".bdf", ".pfa", ".pfb", ".woff", ".woff2"};
    const size_t n = strlen(name);
    for (const char *suffix : kFontFiles) {
        if (ends_with(name, n, suffix)) {
            return true;
        }
    }
    return false;
}

int find_font(const char *pattern, FoundFont *found)
{
    *found = FoundFont{};
    FcPattern *asked = FcNameParse((const FcChar8 *)pattern);
    if (asked == nullptr) {
        return EPD_E_ARGUMENT;
    }
    FcConfig *config = FcInitLoadConfigAndFonts();
    if (config == nullptr) {
        FcPatternDestroy(asked);
        return EPD_E_NO_SUCH_FONT;  // no configuration: no font can be found by name
    }
    const int e = best_match(config, asked, found);
    FcPatternDestroy(asked);
    FcConfigDestroy(config);
    return e;
}

}  // namespace epd_text
