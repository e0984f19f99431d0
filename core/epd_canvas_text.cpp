// Text on a canvas: built-in fonts' cells through the bitmap painter, loaded fonts through the text
// layout; every call's arguments checked alike, and what a call did said when asked.
#include "epd_canvas_codes.h"
#include "epd_canvas_internal.h"
#include "paint_cells.h"
#include "epd_sized.h"
#include "text/epd_text_layout.h"

namespace {

using namespace epd_codes;
using epd_paint::BitInks;

// 0, or why a text call is refused: a null pointer, or a value out of its range.
int text_codes(const EpdCanvas *c, int32_t x, int32_t y, const char *text, const EpdFont *font,
               int ink, int background, BitInks *inks)
{
    if (c == nullptr || text == nullptr || font == nullptr) {
        return EPD_E_ARGUMENT;
    }
    const bool in_range = coordinate(x) && coordinate(y) && text_inks(ink, background, inks);
    return in_range ? EPD_OK : EPD_E_RANGE;
}

// The bytes of the text: `length` of them (below zero: up to its zero byte), and never past
// a zero byte.
uint32_t text_end(const char *text, int32_t length)
{
    return epd_paint::text_bytes(text, length < 0 ? UINT32_MAX : (uint32_t)length);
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

// ---- Built-in fonts: cells painted, and what was painted worked out beside them ----

// Characters of s[begin, end) a built-in font has no glyph for (drawn as blank cells).
int32_t blank_cells(const char *s, uint32_t begin, uint32_t end)
{
    int32_t blanks = 0;
    for (uint32_t i = begin; i < end;) {
        uint32_t c;
        i += epd_paint::utf8_next(s + i, end - i, &c);
        blanks += (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF) || c == '\n' ? 0 : 1;
    }
    return blanks;
}

// A text of cells on a canvas, with its inks.
struct Cells {
    const epd_paint::Target &target;
    const EpdCellFont &font;
    BitInks inks;
    const char *s;
};

// s[begin, end) in the box [x, x + box_width), at most its whole cells, aligned when they
// all fit; returns the cells shown.
uint32_t aligned_line(const Cells &t, int64_t x, int64_t y, uint32_t box_width, EpdAlign align,
                      uint32_t begin, uint32_t end)
{
    const uint32_t cw = t.font.width;
    const uint32_t fitting = box_width / cw;
    const uint32_t cells = epd_paint::cells_of(t.s, begin, end);
    uint32_t offset = 0;
    if (cells <= fitting) {
        const uint32_t spare = box_width - cells * cw;
        offset = align == EPD_ALIGN_CENTRE ? spare / 2 : align == EPD_ALIGN_RIGHT ? spare
                                                                                  : 0;
    }
    epd_paint::cell_line(t.target, x + offset, y, t.font, t.s, begin, end, fitting, t.inks);
    return cells <= fitting ? cells : fitting;
}

// One line in cells: in the box [x, x + box_width) (below zero: none), ended by "..." when
// cut and asked.
void cells_line(const Cells &t, int32_t x, int32_t y, int32_t box_width, EpdAlign align,
                bool ellipsis, uint32_t begin, uint32_t end, EpdTextResult *r)
{
    const uint32_t cells = epd_paint::cells_of(t.s, begin, end);
    const uint32_t cw = t.font.width;
    const int32_t canvas_width = t.target.width;
    if (box_width < 0 && ellipsis) {
        box_width = canvas_width - x > 0 ? canvas_width - x : 0;
    }
    r->lines += cells > 0 ? 1 : 0;
    if (box_width < 0) {
        epd_paint::cell_line(t.target, x, y, t.font, t.s, begin, end, UINT32_MAX, t.inks);
        const uint64_t width = (uint64_t)cells * cw;
        r->width = clamp32(width);
        r->used = (int32_t)end;
        r->missing += blank_cells(t.s, begin, end);
        r->cut = x < 0 || (int64_t)x + (int64_t)width > canvas_width;
        return;
    }
    const uint32_t fitting = (uint32_t)box_width / cw;
    if (cells <= fitting || !ellipsis) {
        const uint32_t shown = aligned_line(t, x, y, (uint32_t)box_width, align, begin, end);
        const uint32_t used = epd_paint::after_cells(t.s, begin, end, shown);
        r->width = clamp32((uint64_t)shown * cw) > r->width ? clamp32((uint64_t)shown * cw) : r->width;
        r->used = (int32_t)used;
        r->missing += blank_cells(t.s, begin, used);
        r->cut = r->cut || cells > fitting;
        return;
    }
    // Cut, with an ellipsis: as many cells as leave room for the dots.
    const uint32_t dots = fitting < 3 ? fitting : 3;
    const uint32_t used = epd_paint::after_cells(t.s, begin, end, fitting - dots);
    epd_paint::cell_line(t.target, x, y, t.font, t.s, begin, used, UINT32_MAX, t.inks);
    epd_paint::cell_line(t.target, x + (int64_t)(fitting - dots) * cw, y, t.font, "...", 0, dots,
                         dots, t.inks);
    r->width = clamp32((uint64_t)fitting * cw) > r->width ? clamp32((uint64_t)fitting * cw) : r->width;
    r->used = (int32_t)used;
    r->missing += blank_cells(t.s, begin, used);
    r->cut = 1;
}

// The wrapped lines of s[0, end) that fit `lines` lines, each aligned in the box; returns
// the bytes laid out, and the widest line's cells and the last line's start.
uint32_t wrapped_lines(const Cells &t, int32_t x, int32_t y, uint32_t box_width, uint32_t lines,
                       EpdAlign align, uint32_t end, bool draw, uint32_t *count,
                       uint32_t *widest, uint32_t *last)
{
    *count = 0, *widest = 0, *last = 0;
    const uint32_t line_height = t.font.height;
    return epd_paint::wrap_lines(box_width / t.font.width, lines, t.s, end,
                                 [&](uint32_t begin, uint32_t shown, uint32_t n) {
                                     if (draw) {
                                         aligned_line(t, x, y + (int64_t)n * line_height, box_width,
                                                      align, begin, shown);
                                     }
                                     const uint32_t cells = epd_paint::cells_of(t.s, begin, shown);
                                     *widest = cells > *widest ? cells : *widest;
                                     *count = n + 1;
                                     *last = begin;
                                 });
}

void cells_box(const Cells &t, int32_t x, int32_t y, int32_t box_width, int32_t box_height,
               EpdAlign align, bool ellipsis, uint32_t end, EpdTextResult *r)
{
    if (box_height == 0) {
        cells_line(t, x, y, box_width, align, ellipsis, 0, end, r);
        return;
    }
    if (box_width < 0) {
        box_width = t.target.width - x > 0 ? t.target.width - x : 0;
    }
    const uint32_t fit = (uint32_t)box_height / t.font.height;
    uint32_t lines, widest, last;
    const uint32_t used = wrapped_lines(t, x, y, (uint32_t)box_width, fit, align, end, false,
                                        &lines, &widest, &last);
    if (!ellipsis || used >= end || lines == 0) {
        wrapped_lines(t, x, y, (uint32_t)box_width, fit, align, end, true, &lines, &widest, &last);
        r->width = clamp32((uint64_t)widest * t.font.width);
        r->lines = (int32_t)lines;
        r->used = (int32_t)used;
        r->missing = blank_cells(t.s, 0, used);
        r->cut = used < end;
        return;
    }
    // Text left over: the lines before the last as they are, the last one cut with dots.
    const uint32_t last_start = last;
    wrapped_lines(t, x, y, (uint32_t)box_width, lines - 1, align, end, true, &lines, &widest,
                  &last);
    r->width = clamp32((uint64_t)widest * t.font.width);
    r->lines = (int32_t)lines;
    r->missing = blank_cells(t.s, 0, last_start);
    uint32_t line_end = last_start;
    while (line_end < end && t.s[line_end] != '\n') line_end++;
    cells_line(t, x, y + (int32_t)(lines * t.font.height), box_width, align, true, last_start,
               line_end, r);
    r->cut = 1;
}

// ---- Both kinds ----

int loaded_text(EpdCanvas *c, int32_t x, int32_t y, int32_t box_width, int32_t box_height,
                EpdAlign align, bool ellipsis, const char *text, int32_t length,
                const EpdFont *font, const BitInks &inks, EpdTextResult *r)
{
    const epd_text::TextTarget target{&c->paint, inks.ink, inks.opaque, inks.background};
    return epd_text::lay_out(font, target, {x, y, box_width, box_height, align, ellipsis}, text,
                             text_end(text, length), r);
}

}  // namespace

int epd_canvas_text(EpdCanvas *c, int32_t x, int32_t y, const char *text, int32_t length,
                    const EpdFont *font, EpdColour ink, int background)
{
    // A built-in font's line straight to the painters: nobody asked what it did, so nothing
    // is counted (the line epd_canvas_text_box draws, without its sums).
    if (font != nullptr && font->loaded == nullptr) {
        BitInks inks;
        const int refused = text_codes(c, x, y, text, font, ink, background, &inks);
        if (refused != 0) {
            return refused;
        }
        epd_paint::cell_line(c->paint, x, y, font->cells, text, 0, text_end(text, length),
                             UINT32_MAX, inks);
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
    BitInks inks;
    const int refused = text_codes(c, x, y, text, font, ink, background, &inks);
    if (refused != 0) {
        return refused;
    }
    if (!box_codes(box_width, box_height, align) || (flags & ~EPD_TEXT_ELLIPSIS) != 0) {
        return EPD_E_RANGE;
    }
    const bool ellipsis = (flags & EPD_TEXT_ELLIPSIS) != 0;
    if (font->loaded != nullptr) {
        return loaded_text(c, x, y, box_width, box_height, align, ellipsis, text, length, font,
                           inks, r);
    }
    cells_box(Cells{c->paint, font->cells, inks, text}, x, y, box_width, box_height, align,
              ellipsis, text_end(text, length), r);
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
    const EpdCellFont &f = font->cells;
    const uint32_t end = text_end(text, length);
    const uint32_t row_bytes = (f.width + 7) / 8;
    int64_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    uint64_t cell = 0;
    for (uint32_t i = 0; i < end; cell++) {
        uint32_t c;
        i += epd_paint::utf8_next(text + i, end - i, &c);
        const uint8_t *rows = epd_paint::glyph_rows(f, c);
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
