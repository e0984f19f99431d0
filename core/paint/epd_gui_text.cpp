// Text on a surface: glyphs from the bitmap fonts, strings that wrap at the canvas edges,
// decimal numbers and hh:mm:ss. Every glyph is painted by gui_draw_glyph.
#include <stddef.h>

#include "epd_gui_internal.h"

namespace {

// Gui_Draw_Char with the surface's mapping at hand.
void draw_char(const GuiMap *m, uint16_t x, uint16_t y, uint8_t c, const GuiFont *font,
               uint16_t bg, uint16_t fg)
{
    if (!gui_font_readable(font)) {
        return;
    }
    gui_draw_glyph(m, x, y, gui_ascii_rows(font, c), font, bg, fg);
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

}  // namespace

void gui_surface_char(GuiSurface *surface, uint16_t x, uint16_t y, uint8_t c,
                      const GuiFont *font, uint16_t bg, uint16_t fg)
{
    draw_char(gui_surface_map(surface), x, y, c, font, bg, fg);
}

void gui_surface_str(GuiSurface *surface, uint16_t x_start, uint16_t y_start, const char *s,
                     const GuiFont *font, uint16_t bg, uint16_t fg)
{
    if (s == NULL || !gui_font_readable(font)) {
        return;
    }
    const GuiMap *m = gui_surface_map(surface);
    // The canvas size as the mapping has it, which is the descriptor's.
    const uint32_t canvas_width = m->max_x;
    const uint32_t canvas_height = m->max_y;
    const uint32_t width = font->width;
    uint16_t x = x_start;
    uint16_t y = y_start;
    for (const char *p = s; *p != '\0';) {
        // A cell that would cross the right edge starts the next line back at x_start;
        // one that would cross the bottom goes back to the first line, a cell further on.
        if ((uint32_t)x + width > canvas_width) {
            x = x_start;
            y = (uint16_t)(y + font->height);
        }
        if ((uint32_t)y + font->height > canvas_height) {
            y = y_start;
            x = (uint16_t)(x + width);
        }
        // This cell and the ones after it that neither rule moves: drawn as one line.
        uint32_t count = 1;
        if ((uint32_t)y + font->height <= canvas_height) {
            while (p[count] != '\0' && (uint32_t)x + (count + 1) * width <= canvas_width) {
                count++;
            }
        }
        gui_draw_glyph_run(m, x, y, p, count, font, bg, fg);
        x = (uint16_t)(x + count * width);
        p += count;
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
    if (t == NULL || font == NULL) {
        return;
    }
    const GuiMap *m = gui_surface_map(surface);
    const uint16_t w = font->width;
    // The colons sit in narrower gaps than a full cell.
    draw_char(m, x, y, (uint8_t)tens_digit(t->hour), font, bg, fg);
    draw_char(m, (uint16_t)(x + w), y, (uint8_t)ones_digit(t->hour), font, bg, fg);
    draw_char(m, (uint16_t)(x + w + w / 4 + w / 2), y, ':', font, bg, fg);
    draw_char(m, (uint16_t)(x + 2 * w + w / 2), y, (uint8_t)tens_digit(t->min), font, bg, fg);
    draw_char(m, (uint16_t)(x + 3 * w + w / 2), y, (uint8_t)ones_digit(t->min), font, bg, fg);
    draw_char(m, (uint16_t)(x + 4 * w + w / 2 - w / 4), y, ':', font, bg, fg);
    draw_char(m, (uint16_t)(x + 5 * w), y, (uint8_t)tens_digit(t->sec), font, bg, fg);
    draw_char(m, (uint16_t)(x + 6 * w), y, (uint8_t)ones_digit(t->sec), font, bg, fg);
}
