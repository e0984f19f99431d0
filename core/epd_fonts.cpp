// The fonts as the core hands them out: the built-in ones, and fonts loaded from files.
#include <new>

#include "epd_canvas_internal.h"
#include "paint_cells.h"
#include "text/epd_font_lookup.h"
#include "text/epd_loaded_font.h"
#include "text/epd_text_layout.h"

namespace {

// Puts two kinds of font behind one EpdFont: five fixed cell tables in static storage, and heap
// objects around an opened FontFace. The `loaded` pointer tells them apart, and measuring, freeing
// and chaining all branch on it. Loading opens a face and hands it to wrap; epd_font_free takes
// the result down again. Loaded fonts may be linked into a fallback chain, which is checked for
// loops and length when a link is set, so code that walks it can count on an end.
const EpdFont kFonts[] = {{{Font8_Table, 5, 8}, nullptr},
                          {{Font12_Table, 7, 12}, nullptr},
                          {{Font16_Table, 11, 16}, nullptr},
                          {{Font20_Table, 14, 20}, nullptr},
                          {{Font24_Table, 17, 24}, nullptr}};

// A font around a face just opened; frees the face when it cannot be made.
int wrap(epd_text::FontFace *face, EpdFont **font)
{
    EpdFont *f = new (std::nothrow) EpdFont{{nullptr, 0, 0}, nullptr};
    // The second allocation is tried only after the first worked, so one null test covers both;
    // deleting a null `f` does nothing.
    epd_text::LoadedFont *loaded = f != nullptr ? new (std::nothrow) epd_text::LoadedFont : nullptr;
    if (loaded == nullptr) {
        delete f;
        delete face;
        return EPD_E_NO_MEMORY;
    }
    loaded->face = face;
    f->loaded = loaded;
    *font = f;
    return EPD_OK;
}

// A length of 0 or more is taken as it stands, with no search for a terminator inside it. A
// negative one means up to the terminator, and the count stops at 0x7FFFFFFF.
uint32_t text_bytes(const char *text, int32_t length)
{
    if (length >= 0) {
        return (uint32_t)length;
    }
    uint32_t n = 0;
    while (n < 0x7FFFFFFF && text[n] != '\0') n++;
    return n;
}

}  // namespace

// Only an exact height matches: 16 gives the 11 x 16 font, 15 gives null.
const EpdFont *epd_font(int height)
{
    for (const EpdFont &font : kFonts) {
        if (font.cells.height == height) {
            return &font;
        }
    }
    return nullptr;
}

int epd_font_load(const char *path, int32_t pixel_size, EpdFont **font)
{
    if (font == nullptr) {
        return EPD_E_ARGUMENT;
    }
    *font = nullptr;
    if (path == nullptr || path[0] == '\0') {
        return EPD_E_ARGUMENT;
    }
    epd_text::FontFace *face;
    int e;
    // The string may be a path or a family name. A name is first looked up to a file and an index,
    // because one font file can hold several faces.
    if (epd_text::names_a_path(path)) {
        e = epd_text::FontFace::open_file(path, pixel_size, &face);
    } else {
        epd_text::FoundFont found;
        e = epd_text::find_font(path, &found);
        if (e == EPD_OK) {
            e = epd_text::FontFace::open_file(found.file.c_str(), pixel_size, &face, found.index);
        }
    }
    // `face` is set only by a successful open, so it must not be read when `e` holds an error.
    return e != EPD_OK ? e : wrap(face, font);
}

int epd_font_load_memory(const void *data, size_t size, int32_t pixel_size, EpdFont **font)
{
    if (font == nullptr) {
        return EPD_E_ARGUMENT;
    }
    *font = nullptr;
    epd_text::FontFace *face;
    const int e = epd_text::FontFace::open_memory(data, size, pixel_size, &face);
    return e != EPD_OK ? e : wrap(face, font);
}

// Fonts that name this one as their fallback are not told and keep the pointer, so unlink or free
// them first.
void epd_font_free(EpdFont *font)
{
    if (font == nullptr || font->loaded == nullptr) {
        return;  // the built-in fonts are no one's to free
    }
    delete font->loaded;
    delete font;
}

int epd_font_set_fallback(EpdFont *font, const EpdFont *fallback)
{
    if (font == nullptr || font->loaded == nullptr || (fallback != nullptr && fallback->loaded == nullptr)) {
        return EPD_E_ARGUMENT;
    }
    // The count starts at 1 for the font itself, so at most kMostFaces - 1 fallbacks may follow
    // it. The link is stored only after the whole walk passes; a refused call leaves the old
    // fallback in place.
    uint32_t length = 1;
    for (const EpdFont *f = fallback; f != nullptr; f = f->loaded->fallback, length++) {
        if (f == font || length >= epd_text::kMostFaces) {
            return EPD_E_ARGUMENT;  // the chain would come back to the font, or run too long
        }
    }
    font->loaded->fallback = fallback;
    return EPD_OK;
}

int epd_font_is_loaded(const EpdFont *font)
{
    return font == nullptr ? EPD_E_ARGUMENT : font->loaded != nullptr;
}

uint32_t epd_font_notes(const EpdFont *font)
{
    return font != nullptr && font->loaded != nullptr ? font->loaded->face->notes() : 0;
}

int32_t epd_font_width(const EpdFont *font)
{
    if (font == nullptr) {
        return EPD_E_ARGUMENT;
    }
    return font->loaded != nullptr ? font->loaded->face->widest() : font->cells.width;
}

int32_t epd_font_height(const EpdFont *font)
{
    if (font == nullptr) {
        return EPD_E_ARGUMENT;
    }
    return font->loaded != nullptr ? font->loaded->face->line_height() : font->cells.height;
}

int32_t epd_text_width(const char *text, int32_t length, const EpdFont *font)
{
    if (text == nullptr || font == nullptr) {
        return EPD_E_ARGUMENT;
    }
    if (font->loaded != nullptr) {
        int32_t advance = 0;
        const int e = epd_text::measure(font, text, text_bytes(text, length), &advance, nullptr);
        return e != EPD_OK ? e : advance;
    }
    const uint32_t end = epd_paint::text_bytes(text, length < 0 ? UINT32_MAX : (uint32_t)length);
    // The product is made in 64 bits and then capped: 300,000,000 cells of 17 pixels are
    // 5,100,000,000, which would wrap in 32 bits and is returned as 0x7FFFFFFF.
    const uint64_t width = (uint64_t)epd_paint::cells_of(text, 0, end) * font->cells.width;
    return width > 0x7FFFFFFF ? 0x7FFFFFFF : (int32_t)width;
}

int epd_text_bounds(const char *text, int32_t length, const EpdFont *font, EpdRect *ink)
{
    if (text == nullptr || font == nullptr || ink == nullptr) {
        return EPD_E_ARGUMENT;
    }
    if (font->loaded != nullptr) {
        return epd_text::measure(font, text, text_bytes(text, length), nullptr, ink);
    }
    // A built-in font: the ink of its cells' glyphs.
    return epd_text_bounds_of_cells(text, length, font, ink);
}
