// Canvases as objects: two planes of their own (or the caller's), a size, a turn and a
// mirror.
#include <stdlib.h>
#include <string.h>

#include "epd_canvas_internal.h"

namespace {

// Exactly four turns pass, so -90 or 360 is refused. The later code relies on this, since turned()
// and the plane mapping treat an unlisted value as no turn.
bool valid_rotation(int rotation)
{
    return rotation == 0 || rotation == 90 || rotation == 180 || rotation == 270;
}

bool turned(int rotation)
{
    return rotation == 90 || rotation == 270;
}

// The unturned size of a canvas drawn on at width x height.
bool plane_size(int32_t width, int32_t height, int rotation, uint32_t *columns, uint32_t *rows)
{
    // On a refusal the two outputs stay unset, so callers must test the result before reading
    // them.
    if (!valid_rotation(rotation) || width <= 0 || height <= 0 || width > EPD_CANVAS_MAX_SIDE ||
        height > EPD_CANVAS_MAX_SIDE) {
        return false;
    }
    *columns = (uint32_t)(turned(rotation) ? height : width);
    *rows = (uint32_t)(turned(rotation) ? width : height);
    return true;
}

// Wraps planes without touching their pixels. With `owned` true, `bw` must be the start of a
// malloc'd block that also holds `red`. On null the planes still belong to the caller.
EpdCanvas *make(uint8_t *bw, uint8_t *red, bool owned, uint32_t columns, uint32_t rows,
                int rotation)
{
    EpdCanvas *c = static_cast<EpdCanvas *>(calloc(1, sizeof(EpdCanvas)));
    if (c == nullptr) {
        return nullptr;
    }
    c->bw = bw;
    c->red = red;
    c->owned = owned;
    c->columns = columns;
    c->rows = rows;
    // Rows start on whole bytes, so the width rounds up: 122 columns take (122 + 7) / 8 = 16
    // bytes, the last 6 bits unused.
    c->pitch = (columns + 7) / 8;
    c->rotation = rotation;
    c->mirror = EPD_MIRROR_NONE;
    // Comes last because it derives the painters' target from the fields set above.
    epd_canvas_describe(c);
    return c;
}

}  // namespace

// Gives 0 for a size or turn that is refused. For example, 250 x 122 at 90 degrees is stored as
// 122 columns by 250 rows: 16 * 250 = 4000 bytes.
uint32_t epd_canvas_plane_bytes(int32_t width, int32_t height, EpdRotation rotation)
{
    uint32_t columns, rows;
    if (!plane_size(width, height, rotation, &columns, &rows)) {
        return 0;
    }
    return (columns + 7) / 8 * rows;
}

int epd_canvas_new(int32_t width, int32_t height, EpdRotation rotation, EpdCanvas **canvas)
{
    if (canvas == nullptr) {
        return EPD_E_ARGUMENT;
    }
    *canvas = nullptr;
    uint32_t columns, rows;
    // plane_size refuses a bad turn too, but testing it first reports EPD_E_RANGE rather than
    // EPD_E_CANVAS_SIZE.
    if (!valid_rotation(rotation)) {
        return EPD_E_RANGE;
    }
    if (!plane_size(width, height, rotation, &columns, &rows)) {
        return EPD_E_CANVAS_SIZE;
    }
    const uint32_t bytes = (columns + 7) / 8 * rows;
    // One block holds both planes, black first and red `bytes` after it; epd_canvas_free depends
    // on this layout.
    uint8_t *planes = static_cast<uint8_t *>(malloc(2 * (size_t)bytes));
    if (planes == nullptr) {
        return EPD_E_NO_MEMORY;
    }
    memset(planes, 0xFF, 2 * (size_t)bytes);  // white: no black, no red
    *canvas = make(planes, planes + bytes, true, columns, rows, rotation);
    if (*canvas == nullptr) {
        free(planes);
        return EPD_E_NO_MEMORY;
    }
    return EPD_OK;
}

// The caller keeps ownership of both planes and must keep them alive as long as the canvas. Their
// pixels are left as they are, not cleared to white.
int epd_canvas_new_over(uint8_t *bw, uint8_t *red, uint32_t plane_bytes, int32_t width,
                        int32_t height, EpdRotation rotation, EpdCanvas **canvas)
{
    if (canvas == nullptr) {
        return EPD_E_ARGUMENT;
    }
    *canvas = nullptr;
    uint32_t columns, rows;
    if (bw == nullptr || red == nullptr || bw == red) {
        return EPD_E_ARGUMENT;
    }
    if (!valid_rotation(rotation)) {
        return EPD_E_RANGE;
    }
    // The order matters: columns and rows are set only once plane_size has succeeded.
    if (!plane_size(width, height, rotation, &columns, &rows) ||
        plane_bytes < (columns + 7) / 8 * rows) {
        return EPD_E_CANVAS_SIZE;
    }
    *canvas = make(bw, red, false, columns, rows, rotation);
    return *canvas == nullptr ? EPD_E_NO_MEMORY : EPD_OK;
}

// The copy owns its planes even when the source draws over a caller's memory.
int epd_canvas_copy(const EpdCanvas *canvas, EpdCanvas **copy)
{
    if (canvas == nullptr || copy == nullptr) {
        return EPD_E_ARGUMENT;
    }
    // Width and height are the turned ones, and epd_canvas_new swaps them back, so the copy gets
    // the same columns, rows and pitch and the planes can be copied whole.
    const int made = epd_canvas_new(epd_canvas_width(canvas), epd_canvas_height(canvas),
                                    (EpdRotation)canvas->rotation, copy);
    if (made != EPD_OK) {
        return made;
    }
    const size_t bytes = (size_t)canvas->pitch * canvas->rows;
    memcpy((*copy)->bw, canvas->bw, bytes);
    memcpy((*copy)->red, canvas->red, bytes);
    // Goes through the setter so that the copy's painting target is rebuilt for the mirror as
    // well.
    epd_canvas_set_mirror(*copy, (EpdMirror)canvas->mirror);
    return EPD_OK;
}

void epd_canvas_free(EpdCanvas *canvas)
{
    if (canvas == nullptr) {
        return;
    }
    if (canvas->owned) {
        free(canvas->bw);  // both planes are one block
    }
    free(canvas);
}

int32_t epd_canvas_width(const EpdCanvas *canvas)
{
    if (canvas == nullptr) {
        return EPD_E_ARGUMENT;
    }
    return (int32_t)(turned(canvas->rotation) ? canvas->rows : canvas->columns);
}

int32_t epd_canvas_height(const EpdCanvas *canvas)
{
    if (canvas == nullptr) {
        return EPD_E_ARGUMENT;
    }
    return (int32_t)(turned(canvas->rotation) ? canvas->columns : canvas->rows);
}

// No plane bits move. Only the mapping of coordinates changes, so pixels already drawn are read
// back at mirrored places.
int epd_canvas_set_mirror(EpdCanvas *canvas, EpdMirror mirror)
{
    if (canvas == nullptr) {
        return EPD_E_ARGUMENT;
    }
    if (mirror < EPD_MIRROR_NONE || mirror > EPD_MIRROR_BOTH) {
        return EPD_E_RANGE;
    }
    canvas->mirror = mirror;
    epd_canvas_describe(canvas);
    return EPD_OK;
}

const uint8_t *epd_canvas_bw(const EpdCanvas *canvas)
{
    return canvas == nullptr ? nullptr : canvas->bw;
}

const uint8_t *epd_canvas_red(const EpdCanvas *canvas)
{
    return canvas == nullptr ? nullptr : canvas->red;
}

// The layout borrows the canvas's plane pointers and must not outlive them. A null canvas leaves
// it untouched.
bool epd_canvas_layout(const EpdCanvas *canvas, EpdCanvasLayout *layout)
{
    if (canvas == nullptr) {
        return false;
    }
    layout->bw = canvas->bw;
    layout->red = canvas->red;
    layout->columns = canvas->columns;
    layout->rows = canvas->rows;
    layout->pitch = canvas->pitch;
    layout->rotation = canvas->rotation;
    layout->mirror = canvas->mirror;
    layout->width = epd_canvas_width(canvas);
    layout->height = epd_canvas_height(canvas);
    return true;
}

int epd_canvas_get(const EpdCanvas *canvas, int32_t x, int32_t y)
{
    EpdCanvasLayout layout;
    if (!epd_canvas_layout(canvas, &layout)) {
        return EPD_E_ARGUMENT;
    }
    // epd_canvas_plane_box needs a rectangle on the canvas, so this must come before it.
    if (x < 0 || y < 0 || x >= layout.width || y >= layout.height) {
        return EPD_E_OUTSIDE;
    }
    uint32_t column, column1, row, row1;
    epd_canvas_plane_box(&layout, x, y, x, y, &column, &column1, &row, &row1);
    const uint32_t index = row * layout.pitch + column / 8;
    // The leftmost pixel is the top bit: column 10 is byte 1 of its row, mask 0x80 >> 2 = 0x20.
    const uint8_t bit = (uint8_t)(0x80 >> (column % 8));
    if ((layout.red[index] & bit) == 0) {
        return EPD_RED;  // red shows over black, as on the glass
    }
    return (layout.bw[index] & bit) == 0 ? EPD_BLACK : EPD_WHITE;
}

// Must run after any change to the planes, size, pitch, turn or mirror, or the painters go on
// drawing with the old mapping.
void epd_canvas_describe(EpdCanvas *c)
{
    const uint32_t bytes = c->pitch * c->rows;
    EpdCanvasLayout layout;
    epd_canvas_layout(c, &layout);
    EpdPlaneMap m;
    epd_canvas_plane_map(&layout, &m);
    c->paint = epd_paint::Target{c->bw, c->red, bytes, c->pitch, layout.width,
                                 layout.height, m.column, m.column_x, m.column_y, m.row,
                                 m.row_x, m.row_y};
}
