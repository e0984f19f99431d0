// Text in the built-in fonts' cells: UTF-8 decoding, the glyph of a code point, cells painted
// through the bitmap painter (a built-in font's ASCII glyphs with their turned columns), and
// the breaking of lines at spaces.
#include "paint_cells.h"

#include "paint_lines.h"

#include <stddef.h>
#include <string.h>

// The built-in fonts' ASCII glyphs turned, generated with the tables: glyph by glyph, its
// columns from the left, each column's bits top to bottom (_Columns) or bottom to top
// (_Columns_Up), most significant bit first, in (height + 7) / 8 bytes.
extern const uint8_t Font8_Columns[475];
extern const uint8_t Font12_Columns[1330];
extern const uint8_t Font16_Columns[2090];
extern const uint8_t Font20_Columns[3990];
extern const uint8_t Font24_Columns[4845];
extern const uint8_t Font8_Columns_Up[475];
extern const uint8_t Font12_Columns_Up[1330];
extern const uint8_t Font16_Columns_Up[2090];
extern const uint8_t Font20_Columns_Up[3990];
extern const uint8_t Font24_Columns_Up[4845];

namespace epd_paint {

namespace {

}  // namespace

// A built-in font, known by its ASCII table and cell (so a copy of its record finds these
// too, and a record with another cell never indexes them wrongly), and what it has beside.
struct BuiltInFont {
    const uint8_t *ascii;
    uint16_t width;
    uint16_t height;
    const uint8_t *latin1;
    const uint8_t *columns;
    const uint8_t *columns_up;
};

namespace {

using BuiltIn = BuiltInFont;

const BuiltIn kBuiltIn[] = {
    {Font8_Table, 5, 8, Font8_Latin1_Table, Font8_Columns, Font8_Columns_Up},
    {Font12_Table, 7, 12, Font12_Latin1_Table, Font12_Columns, Font12_Columns_Up},
    {Font16_Table, 11, 16, Font16_Latin1_Table, Font16_Columns, Font16_Columns_Up},
    {Font20_Table, 14, 20, Font20_Latin1_Table, Font20_Columns, Font20_Columns_Up},
    {Font24_Table, 17, 24, Font24_Latin1_Table, Font24_Columns, Font24_Columns_Up},
};

const BuiltIn *built_in(const EpdCellFont &font)
{
    for (const BuiltIn &f : kBuiltIn) {
        if (f.ascii == font.table && f.width == font.width && f.height == font.height) {
            return &f;
        }
    }
    return nullptr;
}

bool continuation(uint8_t byte)
{
    return (byte & 0xC0) == 0x80;
}

// A sequence's length and the bits its lead byte carries; count 0 for a byte that cannot
// start one.
struct Lead {
    uint32_t count;
    uint32_t value;
    uint32_t lowest;  // below this the sequence is overlong
};

Lead lead_of(uint8_t byte)
{
    if ((byte & 0xE0) == 0xC0) {
        return {2, byte & 0x1Fu, 0x80};
    }
    if ((byte & 0xF0) == 0xE0) {
        return {3, byte & 0x0Fu, 0x800};
    }
    if ((byte & 0xF8) == 0xF0) {
        return {4, byte & 0x07u, 0x10000};
    }
    return {0, 0, 0};
}

uint32_t row_bytes(const EpdCellFont &font)
{
    return (uint32_t)(font.width + 7) / 8;
}

// The glyph of code_point as a bitmap, with its turned columns when the font has them.
Bitmap glyph(const EpdCellFont &font, const BuiltIn *known, uint32_t code_point)
{
    Bitmap b{glyph_rows(font, code_point), row_bytes(font), font.width, font.height};
    if (known != nullptr && code_point >= 0x20 && code_point <= 0x7E) {
        b.column_pitch = (uint32_t)(font.height + 7) / 8;
        const size_t at = (size_t)(code_point - 0x20) * font.width * b.column_pitch;
        b.columns = known->columns + at;
        b.columns_up = known->columns_up + at;
    }
    return b;
}

WholeCells whole_cells(const Target &t, int64_t y, const EpdCellFont &font, const BuiltIn *known,
                       const BitInks &inks)
{
    WholeCells w{};
    if (y < 0 || y + font.height > t.height || font.width == 0 || font.height == 0) {
        return w;
    }
    w.by_rows = t.column_x != 0;
    if (w.by_rows ? font.width > kLineBits : font.height > kLineBits || known == nullptr) {
        return w;
    }
    w.usable = true;
    Lines &l = w.lines;
    l.from = 0;
    if (w.by_rows) {
        l.source_step = row_bytes(font);
        l.n = font.width;
        l.reversed = t.column_x < 0;
        l.count = font.height;
        l.row_byte = (uint32_t)(t.row + t.row_y * y) * t.pitch;
        l.row_step = (int64_t)t.row_y * t.pitch;
    } else {
        l.source_step = (font.height + 7u) / 8;
        l.n = font.height;
        l.reversed = false;
        l.count = font.width;
        l.row_step = (int64_t)t.row_x * t.pitch;
        l.left = (uint32_t)(t.column + t.column_y * (t.column_y > 0 ? y : y + font.height - 1));
    }
    w.paint = line_painter(inks, (l.n + 7) / 8, l.reversed);
    w.paint_run = run_painter(inks, (l.n + 7) / 8, l.reversed);
    return w;
}

// Whether the cell at x went the quick way; false when it has to be cut or read otherwise.
bool paint_whole(const Target &t, const WholeCells &w, int64_t x, const EpdCellFont &font,
                 const BuiltIn *known, uint32_t code_point, const BitInks &inks)
{
    if (!w.usable || x < 0 || x + font.width > t.width) {
        return false;
    }
    Lines l = w.lines;
    if (w.by_rows) {
        l.source = glyph_rows(font, code_point);
        if (l.source == nullptr) {
            return false;
        }
        const int64_t first = t.column + t.column_x * x;
        l.left = (uint32_t)(t.column_x > 0 ? first : first - (font.width - 1));
    } else {
        if (code_point < 0x20 || code_point > 0x7E) {
            return false;  // no turned glyph
        }
        const size_t at = (size_t)(code_point - 0x20) * font.width * (size_t)l.source_step;
        l.source = (t.column_y > 0 ? known->columns : known->columns_up) + at;
        l.row_byte = (uint32_t)(t.row + t.row_x * x) * t.pitch;
    }
    w.paint(t, l, inks.background);
    return true;
}

void paint_cell(const Target &t, int64_t x, int64_t y, const EpdCellFont &font,
                const BuiltIn *known, uint32_t code_point, const BitInks &inks)
{
    const Bitmap b = glyph(font, known, code_point);
    if (b.rows != nullptr) {
        bits(t, x, y, b, inks);
    } else if (inks.opaque && font.width > 0 && font.height > 0) {
        fill_box(t, x, y, x + font.width - 1, y + font.height - 1, inks.background);
    }
}

}  // namespace

uint32_t utf8_next(const char *s, uint32_t available, uint32_t *code_point)
{
    const uint8_t *b = (const uint8_t *)s;
    *code_point = kNotACharacter;
    if (b[0] < 0x80) {
        *code_point = b[0];
        return 1;
    }
    const Lead lead = lead_of(b[0]);
    if (lead.count == 0 || available < lead.count) {
        return 1;
    }
    uint32_t value = lead.value;
    for (uint32_t i = 1; i < lead.count; i++) {
        if (!continuation(b[i])) {
            return 1;
        }
        value = (value << 6) | (b[i] & 0x3Fu);
    }
    if (value < lead.lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 1;
    }
    *code_point = value;
    return lead.count;
}

uint32_t text_bytes(const char *s, uint32_t length)
{
    return (uint32_t)strnlen(s, length);
}

uint32_t cells_of(const char *s, uint32_t begin, uint32_t end)
{
    uint32_t cells = 0;
    for (uint32_t i = begin; i < end; cells++) {
        uint32_t code_point;
        i += utf8_next(s + i, end - i, &code_point);
    }
    return cells;
}

uint32_t after_cells(const char *s, uint32_t begin, uint32_t end, uint32_t cells)
{
    uint32_t i = begin;
    for (uint32_t n = 0; n < cells && i < end; n++) {
        uint32_t code_point;
        i += utf8_next(s + i, end - i, &code_point);
    }
    return i;
}

const uint8_t *glyph_rows(const EpdCellFont &font, uint32_t code_point)
{
    const uint32_t glyph_bytes = row_bytes(font) * font.height;
    if (code_point >= 0x20 && code_point <= 0x7E) {
        return font.table + (code_point - 0x20) * glyph_bytes;
    }
    if (code_point >= 0xA0 && code_point <= 0xFF) {
        const BuiltIn *known = built_in(font);
        return known != nullptr ? known->latin1 + (code_point - 0xA0) * glyph_bytes : nullptr;
    }
    return nullptr;
}

CellRow::CellRow(const Target &t, int64_t y, const EpdCellFont &font, const BitInks &inks)
    : target_(&t), y_(y), font_(font), inks_(inks), known_(built_in(font)),
      whole_(whole_cells(t, y, font, known_, inks))
{
}

void CellRow::paint(int64_t x, uint32_t code_point) const
{
    if (x + font_.width > 0 && x < target_->width &&
        !paint_whole(*target_, whole_, x, font_, known_, code_point, inks_)) {
        paint_cell(*target_, x, y_, font_, known_, code_point, inks_);
    }
}

void CellRow::paint_bytes(int64_t x, const char *s, uint32_t count) const
{
    const Target &t = *target_;
    const int64_t width = font_.width;
    if (!whole_.usable || x < 0 || x + width * count > t.width) {
        for (uint32_t i = 0; i < count; i++, x += width) {
            const uint8_t c = (uint8_t)s[i];
            paint(x, c >= 0x20 && c <= 0x7E ? c : kNotACharacter);
        }
        return;
    }
    // Every cell wholly on the canvas: one run, each cell's lines on from the last one's.
    CellRun run;
    run.first = whole_.lines;
    run.line_step = whole_.lines.source_step;
    if (whole_.by_rows) {
        run.glyphs = font_.table;
        run.glyph_bytes = row_bytes(font_) * font_.height;
        const int64_t first = t.column + t.column_x * x;
        run.first.left = (uint32_t)(t.column_x > 0 ? first : first - (width - 1));
        run.cell_row_step = 0;
        run.cell_left_step = t.column_x * width;
    } else {
        const uint32_t column_bytes = (font_.height + 7u) / 8;
        run.glyphs = t.column_y > 0 ? known_->columns : known_->columns_up;
        run.glyph_bytes = font_.width * column_bytes;
        run.first.row_byte = (uint32_t)(t.row + t.row_x * x) * t.pitch;
        run.cell_row_step = whole_.lines.row_step * width;
        run.cell_left_step = 0;
    }
    whole_.paint_run(t, run, s, count, inks_.background);
}

void cell(const Target &t, int64_t x, int64_t y, const EpdCellFont &font, uint32_t code_point,
          const BitInks &inks)
{
    CellRow(t, y, font, inks).paint(x, code_point);
}

void cell_line(const Target &t, int64_t x, int64_t y, const EpdCellFont &font, const char *s,
               uint32_t begin, uint32_t end, uint32_t max_cells, const BitInks &inks)
{
    if (font.table == nullptr || y >= t.height || y + font.height <= 0) {
        return;  // no row of the line is on the canvas
    }
    const CellRow row(t, y, font, inks);
    const int64_t width = font.width;
    uint32_t cells = 0;
    for (uint32_t i = begin; i < end && cells < max_cells && x < t.width;) {
        // ASCII bytes, a cell each, go together: as many as the text, the cells asked for
        // and the canvas (a cell starting before its right edge) allow.
        uint32_t limit = end - i < max_cells - cells ? end - i : max_cells - cells;
        if (width > 0 && (t.width - x + width - 1) / width < limit) {
            limit = (uint32_t)((t.width - x + width - 1) / width);
        }
        uint32_t ascii = 0;
        while (ascii < limit && (uint8_t)s[i + ascii] < 0x80) {
            ascii++;
        }
        if (ascii > 0) {
            row.paint_bytes(x, s + i, ascii);
            i += ascii, cells += ascii, x += width * ascii;
            continue;
        }
        uint32_t code_point;
        i += utf8_next(s + i, end - i, &code_point);
        row.paint(x, code_point);
        cells++, x += width;
    }
}

LineBreak break_line(const char *s, uint32_t begin, uint32_t end, uint32_t max_cells)
{
    uint32_t cells = 0;
    bool word_seen = false;
    bool space_seen = false;  // a space after a word: the line can break there
    uint32_t last_space = begin;
    for (uint32_t i = begin; i < end;) {
        uint32_t code_point;
        const uint32_t size = utf8_next(s + i, end - i, &code_point);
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

uint32_t trim_trailing_spaces(const char *s, uint32_t begin, uint32_t end)
{
    while (end > begin && s[end - 1] == ' ') {
        end--;
    }
    return end;
}

uint32_t skip_spaces(const char *s, uint32_t i, uint32_t end)
{
    while (i < end && s[i] == ' ') {
        i++;
    }
    return i;
}

}  // namespace epd_paint
