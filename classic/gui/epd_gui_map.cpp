// A surface's canvas geometry folded into one mapping: rotation and mirror become an origin
// and a step per plane axis, worked out once per geometry instead of once per pixel; and the
// mapping as the core's painters take it.
#include "epd_gui_internal.h"

// The geometry is read as two words straight from the descriptor's fields.
static_assert(offsetof(GuiImage, mem_height) == offsetof(GuiImage, width) + 6,
              "size fields together");
static_assert(offsetof(GuiImage, height_bytes) == offsetof(GuiImage, rotate) + 6,
              "layout fields together");

namespace {

struct Axis {
    uint16_t origin;
    int8_t step;
};

// The rotation's plane coordinate as origin + step * canvas coordinate, modulo 65536.
Axis flipped(Axis a, uint16_t size)
{
    Axis f;
    f.origin = (uint16_t)(size - 1 - a.origin);
    f.step = (int8_t)-a.step;
    return f;
}

// A geometry whose pixel index could leave the planes paints nothing. gui_image_init never
// makes one; a descriptor changed by hand might.
bool fits_the_planes(const GuiImage &im, uint32_t plane_bytes)
{
    return im.mem_width <= 8u * im.width_bytes && im.mem_height <= im.height_bytes &&
           (uint32_t)im.width_bytes * im.height_bytes <= plane_bytes;
}

// A descriptor that no call can paint through: the stand-in for a null one.
const GuiImage kNoCanvas = {};

}  // namespace

int gui_surface_init(GuiSurface *surface, const GuiImage *image, uint8_t *bw, uint8_t *red,
                     uint32_t plane_bytes)
{
    const bool usable = image != NULL && bw != NULL && red != NULL;
    surface->image = image != NULL ? image : &kNoCanvas;
    surface->map.planes = GuiPlanes{bw, red, usable ? plane_bytes : 0};
    gui_remap(surface);
    return usable ? GUI_SURFACE_OK : GUI_SURFACE_NO_BUFFER;
}

void gui_remap(GuiSurface *surface)
{
    const GuiImage &im = *surface->image;
    surface->mapped = gui_geometry(&im);

    GuiMap &m = surface->map;
    const GuiPlanes planes = m.planes;
    m = GuiMap{};
    m.planes = planes;
    m.max_x = im.width;
    m.max_y = im.height;
    m.pitch = im.width_bytes;

    const uint16_t mw = im.mem_width;
    const uint16_t mh = im.mem_height;
    Axis column;
    Axis row;
    switch (im.rotate) {
    case 0:
        column = {0, 1};
        row = {0, 1};
        break;
    case 90:
        column = {(uint16_t)(mw - 1), -1};
        row = {0, 1};
        m.swap = 1;
        break;
    case 180:
        column = {(uint16_t)(mw - 1), -1};
        row = {(uint16_t)(mh - 1), -1};
        break;
    case 270:
        column = {0, 1};
        row = {(uint16_t)(mh - 1), -1};
        m.swap = 1;
        break;
    default:
        return;
    }
    switch (im.mirror) {
    case 0:
        break;
    case 1:
        column = flipped(column, mw);
        break;
    case 2:
        row = flipped(row, mh);
        break;
    case 3:
        column = flipped(column, mw);
        row = flipped(row, mh);
        break;
    default:
        return;
    }
    if (!fits_the_planes(im, m.planes.bytes)) {
        return;
    }
    m.col_origin = column.origin;
    m.col_step = column.step;
    m.row_origin = row.origin;
    m.row_step = row.step;
    m.columns = mw;
    m.rows = mh;
}

epd_paint::Target gui_target(const GuiMap &m)
{
    // A pixel lands where x <= max_x, y <= max_y and its plane column and row lie inside the
    // planes; each plane axis starts at 0 counting up or at its last coordinate counting
    // down, so those pixels make the box from (0, 0) that the target's size says.
    epd_paint::Target t{};
    if (m.columns == 0 || m.rows == 0) {
        return t;  // paints nothing
    }
    const uint32_t across = m.swap ? m.rows : m.columns, down = m.swap ? m.columns : m.rows;
    t.bw = m.planes.bw;
    t.red = m.planes.red;
    t.bytes = m.planes.bytes;
    t.pitch = m.pitch;
    t.width = (int32_t)(m.max_x + 1u < across ? m.max_x + 1u : across);
    t.height = (int32_t)(m.max_y + 1u < down ? m.max_y + 1u : down);
    t.column = m.col_origin;
    t.column_x = m.swap ? 0 : m.col_step;
    t.column_y = m.swap ? m.col_step : 0;
    t.row = m.row_origin;
    t.row_x = m.swap ? m.row_step : 0;
    t.row_y = m.swap ? 0 : m.row_step;
    return t;
}
