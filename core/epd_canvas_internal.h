/* Inside a canvas: its planes, and the descriptor and surface its painters draw through.
 * Not part of the installed interface. */
#ifndef EPD_CANVAS_INTERNAL_H
#define EPD_CANVAS_INTERNAL_H

#include <stdint.h>

#include "epd_canvas_layout.h"
#include "epd_core.h"
#include "epd_gui_surface.h"

struct EpdCanvas {
    uint8_t *bw;
    uint8_t *red;
    bool owned;        /* the planes are one block of the canvas's own */
    uint32_t columns;  /* unturned */
    uint32_t rows;
    uint32_t pitch;
    int rotation;
    int mirror;
    GuiImage image;    /* the geometry as the painters read it */
    GuiSurface surface;
};

/* A built-in font: its glyph table and cell as the painters read them. */
struct EpdFont {
    GuiFont cells;
};

/* Brings what the painters read up to date with the canvas's size, turn and mirror. */
void epd_canvas_describe(EpdCanvas *canvas);

#endif
