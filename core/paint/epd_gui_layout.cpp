// Text layout on a surface: UTF-8 lines measured in cells, aligned in a box, and wrapped at
// spaces. Glyphs are drawn through gui_draw_glyph and gui_draw_glyph_run, so every pixel is
// clipped as Gui_SetPixel clips it.

#include <stddef.h>

#include "epd_gui_internal.h"

namespace {

// A run of text: bytes [begin, end) of s.
struct Run {
    const char *s;
    uint32_t begin;
    uint32_t end;
};

uint32_t cells_of(const Run &run)
{
    uint32_t cells = 0;
    for (uint32_t i = run.begin; i < run.end;) {
        uint32_t code_point;
        i += gui_utf8_next(run.s + i, run.end - i, &code_point);
        cells++;
    }
    return cells;
}

// Draws at most max_cells cells of the run from (x, y), and none that would start beyond
// the canvas (in 16 bits a position past the edge would wrap round onto it).
void draw_run(const GuiMap *m, uint32_t x, uint32_t y, const Run &run, uint32_t max_cells,
              const GuiFont *font, uint16_t bg, uint16_t fg)
{
    // The canvas size as the mapping has it, which is the descriptor's.
    const uint32_t canvas_width = m->max_x;
    if (x > canvas_width || y > m->max_y) {
        return;
    }
    uint32_t cell_x = x;
    uint32_t cells = 0;
    for (uint32_t i = run.begin; i < run.end && cells < max_cells && cell_x <= canvas_width;) {
        // ASCII bytes, a cell each, go together as one text line: as many as the run, the
        // cells left and the canvas's width (a cell may start on its last column) allow.
        uint32_t limit = run.end - i;
        limit = limit < max_cells - cells ? limit : max_cells - cells;
        const uint32_t starts = font->width > 0 ? (canvas_width - cell_x) / font->width + 1 : limit;
        limit = limit < starts ? limit : starts;
        uint32_t ascii = 0;
        while (ascii < limit && (uint8_t)run.s[i + ascii] < 0x80) {
            ascii++;
        }
        if (ascii > 0) {
            gui_draw_glyph_run(m, (uint16_t)cell_x, (uint16_t)y, run.s + i, ascii, font, bg, fg);
            i += ascii;
            cells += ascii;
            cell_x += ascii * font->width;
            continue;
        }
        uint32_t code_point;
        i += gui_utf8_next(run.s + i, run.end - i, &code_point);
        gui_draw_glyph(m, (uint16_t)cell_x, (uint16_t)y, gui_glyph_rows(font, code_point), font,
                       bg, fg);
        cells++;
        cell_x += font->width;
    }
}

// A line of the run in the box [x, x + width): whole cells only, cut at the box's right.
void draw_aligned(const GuiMap *m, uint32_t x, uint32_t y, uint16_t width, const Run &run,
                  const GuiFont *font, uint32_t align, uint16_t bg, uint16_t fg)
{
    const uint32_t fitting = width / font->width;
    const uint32_t cells = cells_of(run);
    uint32_t offset = 0;
    if (cells <= fitting) {
        const uint32_t spare = width - cells * font->width;
        if (align == GUI_ALIGN_CENTRE) {
            offset = spare / 2;
        } else if (align == GUI_ALIGN_RIGHT) {
            offset = spare;
        }
    }
    draw_run(m, x + offset, y, run, fitting, font, bg, fg);
}

bool usable(const char *s, const GuiFont *font)
{
    return s != NULL && gui_font_readable(font) && font->width != 0;
}

// Where one wrapped line ends: `drawn` is what it shows, `next` where the next one starts.
struct LineBreak {
    uint32_t drawn_end;
    uint32_t next;
    bool at_newline;
};

LineBreak break_line(const char *s, uint32_t begin, uint32_t end, uint32_t max_cells)
{
    uint32_t cells = 0;
    bool word_seen = false;
    bool space_seen = false;  // a space after a word: the line can break there
    uint32_t last_space = begin;
    for (uint32_t i = begin; i < end;) {
        uint32_t code_point;
        const uint32_t size = gui_utf8_next(s + i, end - i, &code_point);
        if (code_point == '\n') {
            return {i, i + size, true};
        }
        if (cells == max_cells) {
            if (code_point == ' ') {
                return {i, i, false};
            }
            if (space_seen) {
                return {last_space, last_space, false};
            }
            return {i, i, false};  // a word longer than the line: broken at the edge
        }
        if (code_point != ' ') {
            word_seen = true;
        } else if (word_seen) {
            last_space = i;
            space_seen = true;
        }
        cells++;
        i += size;
    }
    return {end, end, false};
}

uint32_t skip_spaces(const char *s, uint32_t i, uint32_t end)
{
    while (i < end && s[i] == ' ') {
        i++;
    }
    return i;
}

uint32_t trim_trailing_spaces(const char *s, uint32_t begin, uint32_t end)
{
    while (end > begin && s[end - 1] == ' ') {
        end--;
    }
    return end;
}

}  // namespace

uint32_t gui_text_cells(const char *s, uint32_t length)
{
    if (s == NULL) {
        return 0;
    }
    return cells_of({s, 0, gui_text_bytes(s, length)});
}

uint32_t gui_text_width(const char *s, uint32_t length, const GuiFont *font)
{
    if (font == NULL) {
        return 0;
    }
    return gui_text_cells(s, length) * font->width;
}

void gui_surface_text(GuiSurface *surface, uint16_t x, uint16_t y, const char *s,
                      uint32_t length, const GuiFont *font, uint16_t bg, uint16_t fg)
{
    if (!usable(s, font)) {
        return;
    }
    draw_run(gui_surface_map(surface), x, y, {s, 0, gui_text_bytes(s, length)}, UINT32_MAX, font,
             bg, fg);
}

void gui_surface_text_aligned(GuiSurface *surface, uint16_t x, uint16_t y, uint16_t width,
                              const char *s, uint32_t length, const GuiFont *font,
                              uint32_t align, uint16_t bg, uint16_t fg)
{
    if (!usable(s, font)) {
        return;
    }
    draw_aligned(gui_surface_map(surface), x, y, width, {s, 0, gui_text_bytes(s, length)}, font,
                 align, bg, fg);
}

namespace {

// The wrapped lines of a text as gui_surface_text_wrapped lays them out, each given to
// `line` (the bytes it shows and its index); returns the bytes laid out.
template <typename Line>
uint32_t wrap_lines(uint16_t width, uint16_t height, const char *s, uint32_t length,
                    const GuiFont *font, Line line)
{
    const uint32_t end = gui_text_bytes(s, length);
    const uint32_t max_cells = width / font->width;
    const uint32_t lines = height / font->height;
    if (max_cells == 0) {
        return 0;
    }
    uint32_t i = 0;
    for (uint32_t n = 0; n < lines && i < end; n++) {
        const LineBreak br = break_line(s, i, end, max_cells);
        line(Run{s, i, trim_trailing_spaces(s, i, br.drawn_end)}, n);
        // Spaces where a line was broken belong to no line; after a '\n' they indent.
        i = br.at_newline ? br.next : skip_spaces(s, br.next, end);
    }
    return i;
}

}  // namespace

uint32_t gui_surface_text_wrapped(GuiSurface *surface, uint16_t x, uint16_t y, uint16_t width,
                                  uint16_t height, const char *s, uint32_t length,
                                  const GuiFont *font, uint32_t align, uint16_t bg,
                                  uint16_t fg)
{
    if (!usable(s, font) || font->height == 0) {
        return 0;
    }
    const GuiMap *m = gui_surface_map(surface);
    return wrap_lines(width, height, s, length, font, [&](const Run &shown, uint32_t n) {
        draw_aligned(m, x, (uint32_t)y + n * font->height, width, shown, font, align, bg, fg);
    });
}

uint32_t gui_text_wrap_measure(uint16_t width, uint16_t height, const char *s, uint32_t length,
                               const GuiFont *font, uint32_t *lines, uint32_t *widest_cells,
                               uint32_t *last_line)
{
    *lines = 0;
    *widest_cells = 0;
    *last_line = 0;
    if (!usable(s, font) || font->height == 0) {
        return 0;
    }
    return wrap_lines(width, height, s, length, font, [&](const Run &shown, uint32_t n) {
        const uint32_t cells = cells_of(shown);
        *widest_cells = cells > *widest_cells ? cells : *widest_cells;
        *lines = n + 1;
        *last_line = shown.begin;
    });
}
