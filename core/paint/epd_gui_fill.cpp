// Rectangles of the canvas painted as runs of whole bytes with a mask at either end.
#include "epd_gui_internal.h"

#include <string.h>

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

// Bytes first..last of `rows` plane rows from byte `base` on, `pitch` apart, in a plane of
// `plane_bytes`: the bits of `head` in the first, all of the bytes between, the bits of
// `tail` in the last (head and tail together when first is last); cleared, or set when `set`.
__attribute__((always_inline)) inline void paint_rows(uint8_t *plane, uint32_t plane_bytes,
                                                      bool set, uint32_t base, uint32_t pitch,
                                                      uint32_t rows, uint32_t first,
                                                      uint32_t last, uint8_t head, uint8_t tail)
{
    if (first == last) {
        const uint8_t mask = (uint8_t)(head & tail);
        for (uint32_t r = 0; r < rows; r++, base += pitch) {
            uint8_t *p = plane + base + first;
            *p = (uint8_t)(set ? *p | mask : *p & ~mask);
        }
        return;
    }
    if (last - first < 8 && base + (rows - 1) * pitch + first + 8 <= plane_bytes) {
        // The run fits one word: its bytes past the run are written back as they were.
        // head in the top byte, whole bytes, then tail in byte last - first.
        const uint32_t n = last - first;
        const uint64_t middle = ((1ull << (8 * (n - 1))) - 1) << 8 * (8 - n);
        const uint64_t mask = (uint64_t)head << 56 | middle | (uint64_t)tail << 8 * (7 - n);
        for (uint32_t r = 0; r < rows; r++, base += pitch) {
            const uint64_t v = gui_load_word(plane, base + first);
            gui_store_word(plane, base + first, set ? v | mask : v & ~mask);
        }
        return;
    }
    const uint8_t full = set ? 0xFF : 0x00;
    for (uint32_t r = 0; r < rows; r++, base += pitch) {
        uint8_t *p = plane + base;
        p[first] = (uint8_t)(set ? p[first] | head : p[first] & ~head);
        for (uint32_t k = first + 1; k < last; k++) {
            p[k] = full;
        }
        p[last] = (uint8_t)(set ? p[last] | tail : p[last] & ~tail);
    }
}

// Plane columns c0..c1 of plane row r of the mapping's planes as one masked word from its
// first byte, when they fit one and the word lies inside the planes: the most common run.
// False otherwise.
__attribute__((always_inline)) inline bool paint_row_word(const GuiMap &m, uint32_t c0,
                                                          uint32_t c1, uint32_t r, uint16_t color)
{
    const uint32_t index = r * m.pitch + c0 / 8;
    if (c1 - c0 >= 57 || index + 8 > m.planes.bytes) {
        return false;
    }
    const uint64_t mask = (~0ull >> (c0 % 8)) & (~0ull << (63 - (c0 % 8 + (c1 - c0))));
    gui_paint_word(m.planes, index, mask, color);
    return true;
}

// Plane columns c0..c1 of plane rows r0..r1 of the mapping's planes, all inside them.
void fill_plane_rect(const GuiMap &m, uint32_t c0, uint32_t c1, uint32_t r0, uint32_t r1,
                     uint16_t color)
{
    if (r0 == r1 && paint_row_word(m, c0, c1, r0, color)) {
        return;
    }
    const GuiPlanes planes = m.planes;
    const uint32_t pitch = m.pitch;
    const uint32_t first = c0 / 8;
    const uint32_t last = c1 / 8;
    const uint32_t rows = r1 - r0 + 1;
    const uint32_t base = r0 * pitch;
    const uint8_t head = (uint8_t)(0xFF >> (c0 % 8));
    const uint8_t tail = (uint8_t)(0xFF << (7 - c1 % 8));
    const uint32_t bytes = planes.bytes;
    if (color == GUI_BLACK) {
        paint_rows(planes.bw, bytes, false, base, pitch, rows, first, last, head, tail);
    } else if (color == GUI_RED) {
        paint_rows(planes.red, bytes, false, base, pitch, rows, first, last, head, tail);
    } else {
        paint_rows(planes.bw, bytes, true, base, pitch, rows, first, last, head, tail);
        paint_rows(planes.red, bytes, true, base, pitch, rows, first, last, head, tail);
    }
}

// The plane coordinates origin + step * c for c in the run, clipped to 0..limit.
int plane_runs(GuiRun canvas, uint16_t origin, int step, uint32_t limit, GuiRun runs[2])
{
    uint16_t start =
        step > 0 ? (uint16_t)(origin + canvas.first) : (uint16_t)(origin - canvas.last);
    return gui_span_runs(start, (uint64_t)canvas.last - canvas.first + 1, limit, runs);
}

}  // namespace

namespace {

// The plane run of canvas coordinates first..last along one axis, when it lies on the
// plane without a wrap.
bool plane_run_inside(uint32_t first, uint32_t last, uint16_t origin, int step, uint32_t size,
                      GuiRun *run)
{
    const uint16_t start = step > 0 ? (uint16_t)(origin + first) : (uint16_t)(origin - last);
    const uint32_t end = (uint32_t)start + (last - first);
    run->first = start;
    run->last = end;
    return end < size;
}

}  // namespace

void gui_fill_span(const GuiMap *map, uint16_t x, uint64_t x_count, uint16_t y, uint64_t y_count,
                   uint16_t color)
{
    const GuiMap &m = *map;
    if (m.columns == 0 || m.rows == 0 || x_count == 0 || y_count == 0) {
        return;
    }
    // Most rectangles lie on the canvas and on the plane without a wrap: one plane rectangle.
    const uint64_t x_last = x + x_count - 1;
    const uint64_t y_last = y + y_count - 1;
    if (x_last <= m.max_x && y_last <= m.max_y) {
        const uint32_t u0 = m.swap ? y : x;
        const uint32_t u1 = (uint32_t)(m.swap ? y_last : x_last);
        const uint32_t v0 = m.swap ? x : y;
        const uint32_t v1 = (uint32_t)(m.swap ? x_last : y_last);
        GuiRun columns;
        GuiRun rows;
        if (plane_run_inside(u0, u1, m.col_origin, m.col_step, m.columns, &columns) &&
            plane_run_inside(v0, v1, m.row_origin, m.row_step, m.rows, &rows)) {
            if (rows.first != rows.last ||
                !paint_row_word(m, columns.first, columns.last, rows.first, color)) {
                fill_plane_rect(m, columns.first, columns.last, rows.first, rows.last, color);
            }
            return;
        }
    }

    GuiRun xs[2];
    GuiRun ys[2];
    const int nx = gui_span_runs(x, x_count, m.max_x, xs);
    const int ny = gui_span_runs(y, y_count, m.max_y, ys);
    for (int a = 0; a < nx; a++) {
        for (int b = 0; b < ny; b++) {
            const GuiRun u = m.swap ? ys[b] : xs[a];
            const GuiRun v = m.swap ? xs[a] : ys[b];
            GuiRun columns[2];
            GuiRun rows[2];
            const int nc = plane_runs(u, m.col_origin, m.col_step, m.columns - 1u, columns);
            const int nr = plane_runs(v, m.row_origin, m.row_step, m.rows - 1u, rows);
            for (int c = 0; c < nc; c++) {
                for (int r = 0; r < nr; r++) {
                    fill_plane_rect(m, columns[c].first, columns[c].last, rows[r].first,
                                    rows[r].last, color);
                }
            }
        }
    }
}
