// Where a canvas's rectangles land on its planes.
#include "epd_canvas_layout.h"

namespace {

// Plane column and row of canvas pixel (x, y): the turn, then the mirror.
void to_plane(const EpdCanvasLayout &l, int32_t x, int32_t y, int32_t *column, int32_t *row)
{
    const int32_t w = (int32_t)l.columns, h = (int32_t)l.rows;
    int32_t c = x, r = y;
    switch (l.rotation) {
    case 90:
        c = w - 1 - y;
        r = x;
        break;
    case 180:
        c = w - 1 - x;
        r = h - 1 - y;
        break;
    case 270:
        c = y;
        r = h - 1 - x;
        break;
    default: break;
    }
    if (l.mirror & EPD_MIRROR_LEFT_RIGHT) {
        c = w - 1 - c;
    }
    if (l.mirror & EPD_MIRROR_TOP_BOTTOM) {
        r = h - 1 - r;
    }
    *column = c;
    *row = r;
}

}  // namespace

void epd_canvas_plane_box(const EpdCanvasLayout *layout, int32_t x0, int32_t y0, int32_t x1,
                          int32_t y1, uint32_t *column0, uint32_t *column1, uint32_t *row0,
                          uint32_t *row1)
{
    int32_t ca, ra, cb, rb;
    to_plane(*layout, x0, y0, &ca, &ra);
    to_plane(*layout, x1, y1, &cb, &rb);
    *column0 = (uint32_t)(ca < cb ? ca : cb);
    *column1 = (uint32_t)(ca < cb ? cb : ca);
    *row0 = (uint32_t)(ra < rb ? ra : rb);
    *row1 = (uint32_t)(ra < rb ? rb : ra);
}

void epd_canvas_plane_map(const EpdCanvasLayout *layout, EpdPlaneMap *map)
{
    // The turn and mirror are affine: the origin and the two unit steps say it all.
    int32_t c0, r0, cx, rx, cy, ry;
    to_plane(*layout, 0, 0, &c0, &r0);
    to_plane(*layout, 1, 0, &cx, &rx);
    to_plane(*layout, 0, 1, &cy, &ry);
    *map = EpdPlaneMap{c0, cx - c0, cy - c0, r0, rx - r0, ry - r0};
}
