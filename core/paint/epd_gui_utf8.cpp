// UTF-8 decoding and glyph lookup for the text layout: one code point at a time, strictly
// (a malformed byte is one blank cell, and never makes the decoder read past the text).
#include <stddef.h>

#include <string.h>

#include "epd_gui_internal.h"
#include "fonts.h"

namespace {

bool continuation(uint8_t byte)
{
    return (byte & 0xC0) == 0x80;
}

// A font is known by its ASCII table and cell, so a copy of a font record finds its
// Latin-1 glyphs too, and a record with another cell never indexes them wrongly.
struct Latin1Font {
    const uint8_t *ascii;
    uint16_t width;
    uint16_t height;
    const uint8_t *latin1;
};

const Latin1Font kLatin1Fonts[] = {
    {Font8_Table, 5, 8, Font8_Latin1_Table},
    {Font12_Table, 7, 12, Font12_Latin1_Table},
    {Font16_Table, 11, 16, Font16_Latin1_Table},
    {Font20_Table, 14, 20, Font20_Latin1_Table},
    {Font24_Table, 17, 24, Font24_Latin1_Table},
};

// A sequence's length and the bits its lead byte carries; count 0 for a byte that
// cannot start one.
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

}  // namespace

uint32_t gui_utf8_next(const char *s, uint32_t available, uint32_t *code_point)
{
    const uint8_t *b = (const uint8_t *)s;
    *code_point = GUI_NOT_A_CHARACTER;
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

uint32_t gui_text_bytes(const char *s, uint32_t length)
{
    return (uint32_t)strnlen(s, length);
}

const uint8_t *gui_glyph_rows(const GuiFont *font, uint32_t code_point)
{
    const uint32_t glyph_bytes = (uint32_t)(font->width + 7) / 8 * font->height;
    if (code_point >= 0x20 && code_point <= 0x7E) {
        return font->table + (code_point - 0x20) * glyph_bytes;
    }
    if (code_point >= 0xA0 && code_point <= 0xFF) {
        for (const Latin1Font &f : kLatin1Fonts) {
            if (f.ascii == font->table && f.width == font->width && f.height == font->height) {
                return f.latin1 + (code_point - 0xA0) * glyph_bytes;
            }
        }
    }
    return NULL;
}
