// Text on a canvas: built-in fonts through the painters, loaded fonts through the text
// layout; every call's arguments checked alike, and what a call did said when asked.
#include "epd_canvas_codes.h"
#include "epd_canvas_internal.h"
#include "epd_gui_internal.h"
#include "epd_sized.h"
#include "text/epd_text_layout.h"

namespace {

using namespace epd_codes;

// 0, or why a text call is refused: a null pointer, or a value out of its range.
int text_codes(const EpdCanvas *c, int32_t x, int32_t y, const char *text, const EpdFont *font,
               int ink, int background, uint16_t *fg, uint16_t *bg)
{
    if (c == nullptr || text == nullptr || font == nullptr) {
        return EPD_E_ARGUMENT;
    }
    const bool in_range = coordinate(x) && coordinate(y) && colour_code(ink, fg) && background_code(background, bg);
    return in_range ? EPD_OK : EPD_E_RANGE;
}

uint32_t text_length(int32_t length)
{
    return length < 0 ? GUI_TEXT_ALL : (uint32_t)length;
}

bool box_codes(int32_t box_width, int32_t box_height, EpdAlign align)
{
    return box_width <= 0xFFFF && box_height >= 0 && box_height <= 0xFFFF &&
           align >= EPD_ALIGN_LEFT && align <= EPD_ALIGN_RIGHT;
}

int32_t clamp32(uint64_t v)
{
    return v > 0x7FFFFFFF ? 0x7FFFFFFF : (int32_t)v;
}

// ---- Built-in fonts: what the painters did, worked out beside them ----

// The byte after `cells` cells of s[begin, end).
uint32_t after_cells(const char *s, uint32_t begin, uint32_t end, uint32_t cells)
{
    uint32_t i = begin;
    for (uint32_t n = 0; n < cells && i < end; n++) {
        uint32_t c;
        i += gui_utf8_next(s + i, end - i, &c);
    }
    return i;
}

// Characters of s[begin, end) a built-in font has no glyph for (drawn as blank cells).
int32_t blank_cells(const char *s, uint32_t begin, uint32_t end)
{
    int32_t blanks = 0;
    for (uint32_t i = begin; i < end;) {
        uint32_t c;
        i += gui_utf8_next(s + i, end - i, &c);
        blanks += (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF) || c == '\n' ? 0 : 1;
    }
    return blanks;
}

// One line in cells: in the box [x, x + box_width) (below zero: none), ended by "..." when
// cut and asked.
void cells_line(EpdCanvas *c, int32_t x, int32_t y, int32_t box_width, EpdAlign align,
                bool ellipsis, const char *s, uint32_t begin, uint32_t end, const GuiFont *font,
                uint16_t bg, uint16_t fg, EpdTextResult *r)
{
    const uint32_t cells = gui_text_cells(s + begin, end - begin);
    const uint32_t cw = font->width;
    if (box_width < 0 && ellipsis) {
        box_width = c->image.width - x > 0 ? c->image.width - x : 0;
    }
    r->lines += cells > 0 ? 1 : 0;
    if (box_width < 0) {
        gui_surface_text(&c->surface, wrapped(x), wrapped(y), s + begin, end - begin, font, bg, fg);
        const uint64_t width = (uint64_t)cells * cw;
        r->width = clamp32(width);
        r->used = (int32_t)end;
        r->missing += blank_cells(s, begin, end);
        r->cut = x < 0 || (int64_t)x + (int64_t)width > c->image.width;
        return;
    }
    const uint32_t fitting = cw > 0 ? (uint32_t)box_width / cw : 0;
    if (cells <= fitting || !ellipsis) {
        gui_surface_text_aligned(&c->surface, wrapped(x), wrapped(y), (uint16_t)box_width, s + begin,
                                 end - begin, font, (uint32_t)align, bg, fg);
        const uint32_t shown = cells <= fitting ? cells : fitting;
        const uint32_t used = after_cells(s, begin, end, shown);
        r->width = clamp32((uint64_t)shown * cw) > r->width ? clamp32((uint64_t)shown * cw) : r->width;
        r->used = (int32_t)used;
        r->missing += blank_cells(s, begin, used);
        r->cut = r->cut || cells > fitting;
        return;
    }
    // Cut, with an ellipsis: as many cells as leave room for the dots.
    const uint32_t dots = fitting < 3 ? fitting : 3;
    const uint32_t used = after_cells(s, begin, end, fitting - dots);
    gui_surface_text(&c->surface, wrapped(x), wrapped(y), s + begin, used - begin, font, bg, fg);
    gui_surface_text(&c->surface, wrapped(x + (int32_t)((fitting - dots) * cw)), wrapped(y), "...",
                     dots, font, bg, fg);
    r->width = clamp32((uint64_t)fitting * cw) > r->width ? clamp32((uint64_t)fitting * cw) : r->width;
    r->used = (int32_t)used;
    r->missing += blank_cells(s, begin, used);
    r->cut = 1;
}

void cells_box(EpdCanvas *c, int32_t x, int32_t y, int32_t box_width, int32_t box_height,
               EpdAlign align, bool ellipsis, const char *s, uint32_t length, const GuiFont *font,
               uint16_t bg, uint16_t fg, EpdTextResult *r)
{
    const uint32_t end = gui_text_bytes(s, length);
    if (box_height == 0) {
        cells_line(c, x, y, box_width, align, ellipsis, s, 0, end, font, bg, fg, r);
        return;
    }
    if (box_width < 0) {
        box_width = c->image.width - x > 0 ? c->image.width - x : 0;
    }
    uint32_t lines, widest, last;
    const uint32_t used = gui_text_wrap_measure((uint16_t)box_width, (uint16_t)box_height, s, end,
                                                font, &lines, &widest, &last);
    if (!ellipsis || used >= end || lines == 0) {
        gui_surface_text_wrapped(&c->surface, wrapped(x), wrapped(y), (uint16_t)box_width,
                                 (uint16_t)box_height, s, end, font, (uint32_t)align, bg, fg);
        r->width = clamp32((uint64_t)widest * font->width);
        r->lines = (int32_t)lines;
        r->used = (int32_t)used;
        r->missing = blank_cells(s, 0, used);
        r->cut = used < end;
        return;
    }
    // Text left over: the lines before the last as they are, the last one cut with dots.
    const uint32_t last_start = last;
    const uint16_t before = (uint16_t)((lines - 1) * font->height);
    gui_surface_text_wrapped(&c->surface, wrapped(x), wrapped(y), (uint16_t)box_width, before, s,
                             end, font, (uint32_t)align, bg, fg);
    gui_text_wrap_measure((uint16_t)box_width, before, s, end, font, &lines, &widest, &last);
    r->width = clamp32((uint64_t)widest * font->width);
    r->lines = (int32_t)lines;
    r->missing = blank_cells(s, 0, last_start);
    uint32_t line_end = last_start;
    while (line_end < end && s[line_end] != '\n') line_end++;
    cells_line(c, x, y + (int32_t)before, box_width, align, true, s, last_start, line_end, font, bg,
               fg, r);
    r->cut = 1;
}

// ---- Both kinds ----

epd_paint::Ink ink_of_code(uint16_t code)
{
    return code == GUI_BLACK ? epd_paint::Ink::Black
           : code == GUI_RED ? epd_paint::Ink::Red
                             : epd_paint::Ink::White;
}

epd_text::TextTarget target_of(EpdCanvas *c, uint16_t fg, uint16_t bg)
{
    return {&c->paint, ink_of_code(fg), bg != kNoBackground, ink_of_code(bg)};
}

int loaded_text(EpdCanvas *c, int32_t x, int32_t y, int32_t box_width, int32_t box_height,
                EpdAlign align, bool ellipsis, const char *text, int32_t length,
                const EpdFont *font, uint16_t fg, uint16_t bg, EpdTextResult *r)
{
    const uint32_t bytes = gui_text_bytes(text, text_length(length));
    return epd_text::lay_out(font, target_of(c, fg, bg),
                             {x, y, box_width, box_height, align, ellipsis}, text, bytes, r);
}

}  // namespace

int epd_canvas_text(EpdCanvas *c, int32_t x, int32_t y, const char *text, int32_t length,
                    const EpdFont *font, EpdColour ink, int background)
{
    // A built-in font's line straight to the painters: nobody asked what it did, so nothing
    // is counted (the line epd_canvas_text_box draws, without its sums).
    if (font != nullptr && font->loaded == nullptr) {
        uint16_t fg, bg;
        const int refused = text_codes(c, x, y, text, font, ink, background, &fg, &bg);
        if (refused != 0) {
            return refused;
        }
        gui_surface_text(&c->surface, wrapped(x), wrapped(y), text, text_length(length),
                         &font->cells, bg, fg);
        return EPD_OK;
    }
    return epd_canvas_text_box(c, x, y, -1, 0, EPD_ALIGN_LEFT, 0, text, length, font, ink,
                               background, nullptr);
}

int epd_canvas_text_aligned(EpdCanvas *c, int32_t x, int32_t y, int32_t box_width,
                            EpdAlign align, const char *text, int32_t length,
                            const EpdFont *font, EpdColour ink, int background)
{
    if (box_width < 0) {
        return EPD_E_RANGE;
    }
    return epd_canvas_text_box(c, x, y, box_width, 0, align, 0, text, length, font, ink,
                               background, nullptr);
}

int32_t epd_canvas_text_wrapped(EpdCanvas *c, int32_t x, int32_t y, int32_t box_width,
                                int32_t box_height, EpdAlign align, const char *text,
                                int32_t length, const EpdFont *font, EpdColour ink,
                                int background)
{
    if (box_width < 0 || box_height < 0) {
        return EPD_E_RANGE;
    }
    if (box_height == 0) {
        return 0;  // no room for a line
    }
    EpdTextResult r;
    epd_text_result_init(&r);
    const int e = epd_canvas_text_box(c, x, y, box_width, box_height, align, 0, text, length, font,
                                      ink, background, &r);
    return e < 0 ? e : r.used;
}

namespace {

int text_box(EpdCanvas *c, int32_t x, int32_t y, int32_t box_width, int32_t box_height,
             EpdAlign align, uint32_t flags, const char *text, int32_t length,
             const EpdFont *font, EpdColour ink, int background, EpdTextResult *r)
{
    uint16_t fg, bg;
    const int refused = text_codes(c, x, y, text, font, ink, background, &fg, &bg);
    if (refused != 0) {
        return refused;
    }
    if (!box_codes(box_width, box_height, align) || (flags & ~EPD_TEXT_ELLIPSIS) != 0) {
        return EPD_E_RANGE;
    }
    const bool ellipsis = (flags & EPD_TEXT_ELLIPSIS) != 0;
    if (font->loaded != nullptr) {
        return loaded_text(c, x, y, box_width, box_height, align, ellipsis, text, length, font, fg,
                           bg, r);
    }
    cells_box(c, x, y, box_width, box_height, align, ellipsis, text, text_length(length),
              &font->cells, bg, fg, r);
    return EPD_OK;
}

}  // namespace

int epd_canvas_text_box(EpdCanvas *c, int32_t x, int32_t y, int32_t box_width,
                        int32_t box_height, EpdAlign align, uint32_t flags, const char *text,
                        int32_t length, const EpdFont *font, EpdColour ink, int background,
                        EpdTextResult *result)
{
    constexpr size_t kFirstResultSize = EPD_SIZE_THROUGH(EpdTextResult, cut);
    if (result != nullptr && !epd_sized_fits(*result, kFirstResultSize)) {
        return EPD_E_ARGUMENT;
    }
    EpdTextResult r;
    epd_text_result_init(&r);
    const int e = text_box(c, x, y, box_width, box_height, align, flags, text, length, font, ink,
                           background, &r);
    if (result != nullptr) {
        epd_give_sized(*result, r);
    }
    return e;
}

int epd_text_bounds_of_cells(const char *text, int32_t length, const EpdFont *font, EpdRect *ink)
{
    const GuiFont &f = font->cells;
    const uint32_t end = gui_text_bytes(text, text_length(length));
    const uint32_t row_bytes = (f.width + 7) / 8;
    int64_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    uint64_t cell = 0;
    for (uint32_t i = 0; i < end; cell++) {
        uint32_t c;
        i += gui_utf8_next(text + i, end - i, &c);
        const uint8_t *rows = gui_glyph_rows(&f, c);
        for (uint32_t r = 0; rows != nullptr && r < f.height; r++) {
            for (uint32_t k = 0; k < f.width; k++) {
                if (rows[r * row_bytes + k / 8] & (0x80u >> (k % 8))) {
                    const int64_t px = (int64_t)(cell * f.width + k);
                    x0 = px < x0 ? px : x0;
                    x1 = px + 1 > x1 ? px + 1 : x1;
                    y0 = r < y0 ? r : y0;
                    y1 = r + 1 > y1 ? r + 1 : y1;
                }
            }
        }
    }
    *ink = x1 > x0 ? EpdRect{(int32_t)x0, (int32_t)y0, clamp32((uint64_t)(x1 - x0)), (int32_t)(y1 - y0)}
                   : EpdRect{0, 0, 0, 0};
    return EPD_OK;
}
