/* Inside a canvas: its planes, and the target its painters draw on. Not part of the
 * installed interface. */
#ifndef EPD_CANVAS_INTERNAL_H
#define EPD_CANVAS_INTERNAL_H

#include <stdint.h>

#include "epd_canvas_layout.h"
#include "epd_core.h"
#include "font_tables.h"
#include "paint_target.h"

struct EpdCanvas {
    uint8_t *bw;
    uint8_t *red;
    bool owned;       /* the planes are one block of the canvas's own */
    uint32_t columns; /* unturned */
    uint32_t rows;
    uint32_t pitch;
    int rotation;
    int mirror;
    epd_paint::Target paint; /* the planes and the turn as the painters take them */
};

namespace epd_text {
struct LoadedFont;
}

/* A font of one of two kinds: built in (its glyph table and cell as the painters read them,
 * drawn by the painters), or loaded from a file (drawn through FreeType and HarfBuzz). */
struct EpdFont {
    EpdCellFont cells;            /* a built-in font's; zero for a loaded one */
    epd_text::LoadedFont *loaded; /* a loaded font's; null for a built-in one */
};

/* epd_text_bounds for a built-in font: the ink of its cells' glyphs. */
int epd_text_bounds_of_cells(const char *text, int32_t length, const EpdFont *font, EpdRect *ink);

/* Brings what the painters read up to date with the canvas's size, turn and mirror. */
void epd_canvas_describe(EpdCanvas *canvas);

#endif
