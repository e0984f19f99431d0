// Rectangles of the canvas painted as runs of whole bytes with a mask at either end.
#include "epd_gui_internal.h"

int gui_span_runs(uint16_t start, uint64_t count, uint32_t limit, GuiRun runs[2])
{
    if (count == 0) {
        return 0;
    }
    if (count >= 65536) {
        runs[0].first = 0;
        runs[0].last = limit;
        return 1;
    }
    int n = 0;
    uint32_t end = start + (uint32_t)count - 1;  // up to 2 x 65535, past the wrap
    if (start <= limit) {
        uint32_t last = end < 65535 ? end : 65535;
        runs[n].first = start;
        runs[n].last = last < limit ? last : limit;
        n++;
    }
    if (end > 65535) {
        uint32_t last = end - 65536;
        runs[n].first = 0;
        runs[n].last = last < limit ? last : limit;
        n++;
    }
    return n;
}

namespace {

// The colour applied to the bits of `mask` in `count` bytes one row apart, from `index` on.
void paint_column(uint32_t index, uint32_t pitch, uint32_t count, uint8_t mask, uint16_t color)
{
    if (color == GUI_BLACK) {
        for (uint32_t i = 0; i < count; i++, index += pitch) BWimage[index] &= (uint8_t)~mask;
    } else if (color == GUI_RED) {
        for (uint32_t i = 0; i < count; i++, index += pitch) RWimage[index] &= (uint8_t)~mask;
    } else {
        for (uint32_t i = 0; i < count; i++, index += pitch) {
            BWimage[index] |= mask;
            RWimage[index] |= mask;
        }
    }
}

// Plane columns c0..c1 of plane rows r0..r1, all inside the plane.
void fill_plane_rect(uint32_t c0, uint32_t c1, uint32_t r0, uint32_t r1, uint16_t color)
{
    const uint32_t pitch = gui_current_map.pitch;
    const uint32_t first = c0 / 8;
    const uint32_t last = c1 / 8;
    const uint32_t rows = r1 - r0 + 1;
    const uint32_t base = r0 * pitch;
    const uint8_t head = (uint8_t)(0xFF >> (c0 % 8));
    const uint8_t tail = (uint8_t)(0xFF << (7 - c1 % 8));
    if (first == last) {
        paint_column(base + first, pitch, rows, (uint8_t)(head & tail), color);
        return;
    }
    paint_column(base + first, pitch, rows, head, color);
    for (uint32_t k = first + 1; k < last; k++) {
        paint_column(base + k, pitch, rows, 0xFF, color);
    }
    paint_column(base + last, pitch, rows, tail, color);
}

// The plane coordinates origin + step * c for c in the run, clipped to 0..limit.
int plane_runs(GuiRun canvas, uint16_t origin, int step, uint32_t limit, GuiRun runs[2])
{
    uint16_t start = step > 0 ? (uint16_t)(origin + canvas.first) : (uint16_t)(origin - canvas.last);
    return gui_span_runs(start, (uint64_t)canvas.last - canvas.first + 1, limit, runs);
}

}  // namespace

void gui_fill_span(uint16_t x, uint64_t x_count, uint16_t y, uint64_t y_count, uint16_t color)
{
    const GuiMap *m = gui_map();
    if (m->columns == 0 || m->rows == 0) {
        return;
    }
    GuiRun xs[2];
    GuiRun ys[2];
    const int nx = gui_span_runs(x, x_count, m->max_x, xs);
    const int ny = gui_span_runs(y, y_count, m->max_y, ys);
    for (int a = 0; a < nx; a++) {
        for (int b = 0; b < ny; b++) {
            const GuiRun u = m->swap ? ys[b] : xs[a];
            const GuiRun v = m->swap ? xs[a] : ys[b];
            GuiRun columns[2];
            GuiRun rows[2];
            const int nc = plane_runs(u, m->col_origin, m->col_step, m->columns - 1u, columns);
            const int nr = plane_runs(v, m->row_origin, m->row_step, m->rows - 1u, rows);
            for (int c = 0; c < nc; c++) {
                for (int r = 0; r < nr; r++) {
                    fill_plane_rect(columns[c].first, columns[c].last, rows[r].first, rows[r].last,
                                    color);
                }
            }
        }
    }
}
