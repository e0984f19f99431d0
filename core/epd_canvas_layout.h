/* What a panel needs to know of a canvas to show it: its planes and how its coordinates
 * land on them. Not part of the installed interface. */
#ifndef EPD_CANVAS_LAYOUT_H
#define EPD_CANVAS_LAYOUT_H

#include <stdint.h>

#include "epd_core.h"

typedef struct {
    const uint8_t *bw;
    const uint8_t *red;
    uint32_t columns; /* the unturned canvas: plane columns and rows */
    uint32_t rows;
    uint32_t pitch; /* bytes a plane row */
    int rotation;   /* 0, 90, 180, 270 */
    int mirror;     /* EpdMirror */
    int32_t width;  /* as drawn on, after the turn */
    int32_t height;
} EpdCanvasLayout;

/* The canvas's layout; false for a null canvas. */
bool epd_canvas_layout(const EpdCanvas *canvas, EpdCanvasLayout *layout);

/* The plane columns and rows (inclusive) that the canvas rectangle x0..x1, y0..y1 covers;
 * the rectangle must lie on the canvas. */
void epd_canvas_plane_box(const EpdCanvasLayout *layout, int32_t x0, int32_t y0, int32_t x1,
                          int32_t y1, uint32_t *column0, uint32_t *column1, uint32_t *row0,
                          uint32_t *row1);

/* Where every canvas pixel (x, y) lands, as sums:
 *   plane column = column + column_x * x + column_y * y
 *   plane row    = row + row_x * x + row_y * y
 * Each step is -1, 0 or 1, and each axis of the canvas moves one axis of the planes. */
typedef struct {
    int32_t column;
    int32_t column_x;
    int32_t column_y;
    int32_t row;
    int32_t row_x;
    int32_t row_y;
} EpdPlaneMap;

void epd_canvas_plane_map(const EpdCanvasLayout *layout, EpdPlaneMap *map);

#endif
