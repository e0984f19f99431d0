// The classic text calls on a surface, mapped onto the core's cells: each cell keeps the
// classic rules (it is drawn when its top-left passes the canvas size test, x <= width and
// y <= height, and its pixels land modulo 65536), and is painted by the core's cell painter
// on the surface's target, which cuts at every edge. Strings wrap at the canvas's edges;
// UTF-8 lines are measured in cells, aligned in a box and wrapped at spaces.
#include <stddef.h>

#include <optional>

#include "epd_gui_internal.h"
#include "paint_cells.h"

namespace {

using epd_paint::BitInks;

// The table lies in one of the built-in ones: as numbers, for it may lie in any object.
bool table_holds(const GuiFont *font)
{
    struct Table {
        const uint8_t *begin;
        size_t size;
    };
    static const Table kBuiltIn[] = {
        {Font8_Table, sizeof Font8_Table},
        {Font12_Table, sizeof Font12_Table},
        {Font16_Table, sizeof Font16_Table},
        {Font20_Table, sizeof Font20_Table},
        {Font24_Table, sizeof Font24_Table},
        {Font8_Latin1_Table, sizeof Font8_Latin1_Table},
        {Font12_Latin1_Table, sizeof Font12_Latin1_Table},
        {Font16_Latin1_Table, sizeof Font16_Latin1_Table},
        {Font20_Latin1_Table, sizeof Font20_Latin1_Table},
        {Font24_Latin1_Table, sizeof Font24_Latin1_Table},
    };
    const uint64_t row_bytes = font->width / 8u + (font->width % 8u != 0 ? 1u : 0u);
    const uint64_t needed = 95u * row_bytes * font->height;
    const uintptr_t at = (uintptr_t)font->table;
    for (const Table &t : kBuiltIn) {
        const uintptr_t begin = (uintptr_t)t.begin;
        if (at >= begin && at < begin + t.size) {
            return (uint64_t)(at - begin) + needed <= t.size;
        }
    }
    return true;
}

// A surface's mapping, its target, a font and the inks of a text: fg for the set bits, bg
// for the rest of each cell unless it is 0xFF (GUI_RED); and the core's row of cells last
// painted, which points at the target, so a pen stays where it was made.
struct Pen {
    Pen(GuiSurface *surface, const GuiFont *f, uint16_t bg, uint16_t fg)
        : map(*gui_surface_map(surface)), target(gui_target(map)), font(f),
          inks{gui_ink(fg), bg != GUI_RED, gui_ink(bg)}, row_y(0)
    {
    }
    Pen(const Pen &) = delete;
    Pen &operator=(const Pen &) = delete;

    GuiMap map;
    epd_paint::Target target;
    const GuiFont *font;
    BitInks inks;
    std::optional<epd_paint::CellRow> row;
    uint16_t row_y;
};

// The core's row of cells whose tops are at y.
const epd_paint::CellRow &row_at(Pen &p, uint16_t y)
{
    if (!p.row || p.row_y != y) {
        p.row.emplace(p.target, y, *p.font, p.inks);
        p.row_y = y;
    }
    return *p.row;
}

// One cell of code_point with its top-left at (x, y): nothing when that lies beyond the
// canvas size; else its pixels (x + i, y + j) modulo 65536, so a cell running past 65535
// goes on at 0 (the core's painter cuts each copy at the canvas's edges).
void draw_cell(Pen &p, uint16_t x, uint16_t y, uint32_t code_point)
{
    if (x > p.map.max_x || y > p.map.max_y) {
        return;
    }
    const GuiFont &font = *p.font;
    const epd_paint::CellRow &row = row_at(p, y);
    const bool across = (uint32_t)x + font.width > 65536;
    row.paint(x, code_point);
    if (across) {
        row.paint(x - 65536, code_point);
    }
    if ((uint32_t)y + font.height > 65536) {
        const epd_paint::CellRow wrapped(p.target, y - 65536, font, p.inks);
        wrapped.paint(x, code_point);
        if (across) {
            wrapped.paint(x - 65536, code_point);
        }
    }
}

// A byte as Gui_Draw_Char reads it: 0x20-0x7E, any other a blank cell.
uint32_t ascii(uint8_t c)
{
    return c >= 0x20 && c <= 0x7E ? c : epd_paint::kNotACharacter;
}

// The two digits of a clock field; a field that has no two digits shows "--".
char tens_digit(uint8_t v)
{
    static const char digits[] = "0123456789";
    return v >= 100 ? '-' : digits[v / 10];
}

char ones_digit(uint8_t v)
{
    static const char digits[] = "0123456789";
    return v >= 100 ? '-' : digits[v % 10];
}

// ---- UTF-8 text ----

// At most max_cells cells of s[begin, end) from (x, y), and none that would start beyond
// the canvas (in 16 bits a position past the edge would wrap round onto it).
void draw_run(Pen &p, uint32_t x, uint32_t y, const char *s, uint32_t begin, uint32_t end,
              uint32_t max_cells)
{
    if (x > p.map.max_x || y > p.map.max_y) {
        return;
    }
    uint32_t cell_x = x;
    for (uint32_t i = begin, cells = 0; i < end && cells < max_cells && cell_x <= p.map.max_x;
         cells++, cell_x += p.font->width) {
        uint32_t code_point;
        i += epd_paint::utf8_next(s + i, end - i, &code_point);
        draw_cell(p, (uint16_t)cell_x, (uint16_t)y, code_point);
    }
}

// A line of s[begin, end) in the box [x, x + width): whole cells only, cut at the box's right.
void draw_aligned(Pen &p, uint32_t x, uint32_t y, uint16_t width, const char *s,
                  uint32_t begin, uint32_t end, uint32_t align)
{
    const GuiFont &font = *p.font;
    const uint32_t fitting = width / font.width;
    const uint32_t cells = epd_paint::cells_of(s, begin, end);
    uint32_t offset = 0;
    if (cells <= fitting) {
        const uint32_t spare = width - cells * font.width;
        if (align == GUI_ALIGN_CENTRE) {
            offset = spare / 2;
        } else if (align == GUI_ALIGN_RIGHT) {
            offset = spare;
        }
    }
    draw_run(p, x + offset, y, s, begin, end, fitting);
}

bool usable(const char *s, const GuiFont *font)
{
    return s != NULL && gui_font_readable(font) && font->width != 0;
}

}  // namespace

bool gui_font_readable(const GuiFont *font)
{
    return font != NULL && font->table != NULL && table_holds(font);
}

void gui_surface_char(GuiSurface *surface, uint16_t x, uint16_t y, uint8_t c,
                      const GuiFont *font, uint16_t bg, uint16_t fg)
{
    if (gui_font_readable(font)) {
        Pen p(surface, font, bg, fg);
        draw_cell(p, x, y, ascii(c));
    }
}

void gui_surface_str(GuiSurface *surface, uint16_t x_start, uint16_t y_start, const char *s,
                     const GuiFont *font, uint16_t bg, uint16_t fg)
{
    if (s == NULL || !gui_font_readable(font)) {
        return;
    }
    Pen p(surface, font, bg, fg);
    // The canvas size as the mapping has it, which is the descriptor's.
    const uint32_t canvas_width = p.map.max_x;
    const uint32_t canvas_height = p.map.max_y;
    uint16_t x = x_start;
    uint16_t y = y_start;
    for (const char *c = s; *c != '\0';) {
        // A cell that would cross the right edge starts the next line back at x_start;
        // one that would cross the bottom goes back to the first line, a cell further on.
        if ((uint32_t)x + font->width > canvas_width) {
            x = x_start;
            y = (uint16_t)(y + font->height);
        }
        if ((uint32_t)y + font->height > canvas_height) {
            y = y_start;
            x = (uint16_t)(x + font->width);
        }
        // This cell and the ones after it that neither rule moves, all inside the canvas
        // size without a wrap: one row of the core's cells.
        uint32_t count = 1;
        if ((uint32_t)y + font->height <= canvas_height) {
            while (c[count] != '\0' && (uint32_t)x + (count + 1) * font->width <= canvas_width) {
                count++;
            }
        }
        if (count > 1) {
            row_at(p, y).paint_bytes(x, c, count);
        } else {
            draw_cell(p, x, y, ascii((uint8_t)*c));
        }
        x = (uint16_t)(x + count * font->width);
        c += count;
    }
}

void gui_surface_num(GuiSurface *surface, uint16_t x, uint16_t y, int32_t n,
                     const GuiFont *font, uint16_t bg, uint16_t fg)
{
    char reversed[10];
    char text[12];  // a sign, ten digits, the end
    if (x > surface->image->width || y > surface->image->height) {
        return;
    }

    // The magnitude in unsigned arithmetic, so INT32_MIN has one too.
    uint32_t magnitude = n < 0 ? 0u - (uint32_t)n : (uint32_t)n;
    int count = 0;
    while (magnitude != 0) {
        reversed[count++] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    }
    int length = 0;
    if (n < 0) {
        text[length++] = '-';
    }
    while (count > 0) {
        text[length++] = reversed[--count];
    }
    text[length] = '\0';
    gui_surface_str(surface, x, y, text, font, bg, fg);
}

void gui_surface_time(GuiSurface *surface, uint16_t x, uint16_t y, const GuiTime *t,
                      const GuiFont *font, uint16_t bg, uint16_t fg)
{
    if (t == NULL || !gui_font_readable(font)) {
        return;
    }
    Pen p(surface, font, bg, fg);
    const uint16_t w = font->width;
    // The colons sit in narrower gaps than a full cell.
    draw_cell(p, x, y, (uint8_t)tens_digit(t->hour));
    draw_cell(p, (uint16_t)(x + w), y, (uint8_t)ones_digit(t->hour));
    draw_cell(p, (uint16_t)(x + w + w / 4 + w / 2), y, ':');
    draw_cell(p, (uint16_t)(x + 2 * w + w / 2), y, (uint8_t)tens_digit(t->min));
    draw_cell(p, (uint16_t)(x + 3 * w + w / 2), y, (uint8_t)ones_digit(t->min));
    draw_cell(p, (uint16_t)(x + 4 * w + w / 2 - w / 4), y, ':');
    draw_cell(p, (uint16_t)(x + 5 * w), y, (uint8_t)tens_digit(t->sec));
    draw_cell(p, (uint16_t)(x + 6 * w), y, (uint8_t)ones_digit(t->sec));
}

uint32_t gui_text_cells(const char *s, uint32_t length)
{
    return s == NULL ? 0 : epd_paint::cells_of(s, 0, epd_paint::text_bytes(s, length));
}

uint32_t gui_text_width(const char *s, uint32_t length, const GuiFont *font)
{
    return font == NULL ? 0 : gui_text_cells(s, length) * font->width;
}

void gui_surface_text(GuiSurface *surface, uint16_t x, uint16_t y, const char *s,
                      uint32_t length, const GuiFont *font, uint16_t bg, uint16_t fg)
{
    if (usable(s, font)) {
        Pen p(surface, font, bg, fg);
        draw_run(p, x, y, s, 0, epd_paint::text_bytes(s, length), UINT32_MAX);
    }
}

void gui_surface_text_aligned(GuiSurface *surface, uint16_t x, uint16_t y, uint16_t width,
                              const char *s, uint32_t length, const GuiFont *font,
                              uint32_t align, uint16_t bg, uint16_t fg)
{
    if (usable(s, font)) {
        Pen p(surface, font, bg, fg);
        draw_aligned(p, x, y, width, s, 0, epd_paint::text_bytes(s, length), align);
    }
}

uint32_t gui_surface_text_wrapped(GuiSurface *surface, uint16_t x, uint16_t y, uint16_t width,
                                  uint16_t height, const char *s, uint32_t length,
                                  const GuiFont *font, uint32_t align, uint16_t bg,
                                  uint16_t fg)
{
    if (!usable(s, font) || font->height == 0) {
        return 0;
    }
    Pen p(surface, font, bg, fg);
    return epd_paint::wrap_lines(width / font->width, height / font->height, s,
                                 epd_paint::text_bytes(s, length),
                                 [&](uint32_t begin, uint32_t shown, uint32_t n) {
                                     draw_aligned(p, x, (uint32_t)y + n * font->height, width, s,
                                                  begin, shown, align);
                                 });
}
