/*
 * Turns the font names of a layout into font handles that widgets can keep. FontBook::get() tries
 * the built-in fonts for an empty name, then its cache, and only then resolves the name to a file,
 * through fontconfig if it does not look like a path, and loads it. Widgets hold the bare handles
 * while the book holds the loaded fonts, so the book must outlive them.
 */
#include "font_book.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>
#include <sys/stat.h>

namespace epd_dash {

namespace {

bool looks_like_path(const std::string &name)
{
    struct stat st {};
    // A name with a slash counts as a path even if no such file exists; one without counts only if
    // it exists relative to the working directory, and then it wins over an installed font.
    return name.find('/') != std::string::npos || stat(name.c_str(), &st) == 0;
}

std::string family_of(FcPattern *pattern)
{
    FcChar8 *family = nullptr;
    return FcPatternGetString(pattern, FC_FAMILY, 0, &family) == FcResultMatch ? reinterpret_cast<char *>(family) : "";
}

}  // namespace

bool find_font_file(const std::string &name, std::string &path, std::string &why)
{
    FcConfig *config = FcInitLoadConfigAndFonts();
    if (!config) {
        why = "fontconfig could not be set up";
        return false;
    }
    FcPattern *wanted = FcNameParse(reinterpret_cast<const FcChar8 *>(name.c_str()));
    bool ok = false;
    if (!wanted) {
        why = "'" + name + "' is no fontconfig name";
    } else {
        // Read before FcConfigSubstitute, which can add other families to the pattern; afterwards
        // the name asked for could no longer be told apart. It is empty for a name such as
        // ":bold", and then whichever font matches is accepted.
        const std::string family = family_of(wanted);
        FcConfigSubstitute(config, wanted, FcMatchPattern);
        FcDefaultSubstitute(wanted);
        FcResult result = FcResultNoMatch;
        FcPattern *match = FcFontMatch(config, wanted, &result);
        FcChar8 *file = nullptr;
        // fontconfig always offers some font; only one of the family asked for will do.
        if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
            (family.empty() || strcasecmp(family_of(match).c_str(), family.c_str()) == 0)) {
            // The string belongs to the match pattern, so it is copied before the pattern is
            // destroyed below.
            path = reinterpret_cast<char *>(file);
            ok = true;
        } else {
            why = "no installed font is named '" + name + "' (fc-list lists them)";
        }
        if (match) FcPatternDestroy(match);
        FcPatternDestroy(wanted);
    }
    FcConfigDestroy(config);
    return ok;
}

const EpdFont *FontBook::get(const std::string &name, int32_t size, std::string &why)
{
    if (name.empty()) {
        const EpdFont *f = epd_font(size);
        if (!f) why = "size " + std::to_string(size) + " has no built-in font (8, 12, 16, 20 or 24); name a 'font'";
        return f;
    }
    // The key is the name as asked for, not the resolved path, so a hit skips the fontconfig
    // search. Failures are not stored and are tried again on the next call.
    auto key = std::make_pair(name, size);
    auto it = loaded_.find(key);
    if (it != loaded_.end()) return it->second->handle();
    std::string path = name;
    if (!looks_like_path(name) && !find_font_file(name, path, why)) return nullptr;
    auto font = std::make_unique<epd::LoadedFont>(epd::load_font(path.c_str(), size));
    if (!*font) {
        why = path + ": " + epd::describe(font->error());
        return nullptr;
    }
    const EpdFont *handle = font->handle();
    // Moving the unique_ptr leaves the LoadedFont itself where it is, so the handle taken above
    // belongs to the stored font.
    loaded_[key] = std::move(font);
    return handle;
}

}  // namespace epd_dash
