// 1-bit bitmaps painted onto a surface: the glyphs of loaded fonts. Only set bits paint;
// what lies off the canvas is dropped, as Gui_SetPixel drops it.
#include "epd_gui_internal.h"

namespace {

// The bits of rows r0..r1 and columns c0..c1 (exclusive ends) of the bitmap at canvas
// (x, y), all inside the planes: stepped through with a pen.
template <typename Ink>
void paint_inside(const Ink &ink, const GuiPen &pen, int32_t x, int32_t y, const uint8_t *bits,
                  uint32_t pitch, uint32_t c0, uint32_t c1, uint32_t r0, uint32_t r1)
{
    for (uint32_t r = r0; r < r1; r++) {
        const uint8_t *row = bits + (size_t)r * pitch;
        for (uint32_t byte = c0 / 8; byte * 8 < c1; byte++) {
            uint8_t v = row[byte];
            if (v == 0) {
                continue;
            }
            for (uint32_t k = 0; k < 8; k++) {
                const uint32_t c = byte * 8 + k;
                if ((v & (0x80u >> k)) && c >= c0 && c < c1) {
                    gui_pen_plot(ink, &pen, x + (int32_t)c, y + (int32_t)r);
                }
            }
        }
    }
}

}  // namespace

void gui_surface_bits(GuiSurface *surface, int32_t x, int32_t y, const uint8_t *bits,
                      uint32_t pitch, uint32_t width, uint32_t height, uint16_t color)
{
    if (bits == NULL || width == 0 || height == 0) {
        return;
    }
    const GuiMap *m = gui_surface_map(surface);
    if (m->columns == 0 || m->rows == 0) {
        return;
    }
    // The part of the bitmap on the canvas.
    const int64_t right = (int64_t)m->max_x + 1, bottom = (int64_t)m->max_y + 1;
    const int64_t c0 = x < 0 ? -(int64_t)x : 0, r0 = y < 0 ? -(int64_t)y : 0;
    const int64_t c1 = (int64_t)x + width > right ? right - x : (int64_t)width;
    const int64_t r1 = (int64_t)y + height > bottom ? bottom - y : (int64_t)height;
    if (c0 >= c1 || r0 >= r1) {
        return;
    }
    if (gui_box_inside(m, (uint32_t)(x + c0), (uint32_t)(x + c1 - 1), (uint32_t)(y + r0),
                       (uint32_t)(y + r1 - 1))) {
        const GuiPen pen = gui_pen(m);
        gui_with_ink(m->planes, color, [&](const auto &ink) {
            paint_inside(ink, pen, x, y, bits, pitch, (uint32_t)c0, (uint32_t)c1, (uint32_t)r0,
                         (uint32_t)r1);
        });
        return;
    }
    for (int64_t r = r0; r < r1; r++) {
        for (int64_t c = c0; c < c1; c++) {
            if (bits[(size_t)r * pitch + (size_t)c / 8] & (0x80u >> (c % 8))) {
                gui_plot(m, (uint16_t)(x + c), (uint16_t)(y + r), color);
            }
        }
    }
}
