// The public calls: the global descriptor and planes as one surface, and every call of
// epd_gui.h and epd_gui_layout.h on it. Only here does the paint library print.
#include "epd_gui.h"

#include <stdio.h>

#include "epd_gui_internal.h"
#include "epd_gui_layout.h"

// Held by address in gui_global_surface, so the setters below, which get only &Image, and the
// drawing calls, which get the surface, work on one and the same descriptor.
GuiImage Image;
// Both planes start as zero bytes, and a 0 bit means black here and red in RWimage, so until
// Gui_Clear(GUI_FILL_WHITE) has run every pixel counts as black and red at once.
uint8_t BWimage[GUI_PLANE_BYTES];
uint8_t RWimage[GUI_PLANE_BYTES];

namespace {

// Starts with the all-zero descriptor's mapping, which paints nothing.
GuiSurface gui_global_surface = {
    &Image, {{BWimage, RWimage, GUI_PLANE_BYTES}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0}};

}  // namespace

void Image_Init(uint8_t *image, uint16_t width, uint16_t height, uint16_t rotate, uint16_t color)
{
    // The planes' size goes in as the limit: 122 x 250 takes 16 bytes a row, 16 x 250 = 4000, and
    // just fits. Only the too-large result is reported here; any other passes without a word.
    if (gui_image_init(&Image, image, width, height, rotate, color, GUI_PLANE_BYTES) ==
        GUI_SURFACE_TOO_LARGE) {
        printf("Image_Init: %u x %u needs %lu bytes, the planes hold %d; canvas left as it was\r\n",
               (unsigned)width, (unsigned)height, (unsigned long)gui_image_bytes(width, height),
               GUI_PLANE_BYTES);
    }
}

// Changes the descriptor alone: the surface names BWimage and RWimage itself, so points, lines and
// text still go there after another buffer is selected. The buffer has to outlive its selection,
// since Gui_DrawBitMap writes into it later.
void Gui_SelectImage(uint8_t *image) { gui_image_select(&Image, image); }

// Moves no pixel already painted; only later drawing is turned. Going from 0 to 90 on a 122 x 250
// canvas leaves it 122 x 250, where Image_Init would make it 250 x 122.
void Gui_SetRotate(uint16_t rotate) { gui_image_set_rotate(&Image, rotate); }

void Gui_SetMirror(uint8_t mirror) { gui_image_set_mirror(&Image, mirror); }

void Gui_SetPixel(uint16_t x, uint16_t y, uint16_t color)
{
    gui_surface_plot(&gui_global_surface, x, y, color);
}

void Gui_Clear(uint16_t color) { gui_surface_clear(&gui_global_surface, color); }

void Gui_ClearWindows(uint16_t x_start, uint16_t y_start, uint16_t x_end, uint16_t y_end,
                      uint16_t color)
{
    gui_surface_clear_windows(&gui_global_surface, x_start, y_start, x_end, y_end, color);
}

void Gui_DrawBitMap(const uint8_t *image) { gui_surface_draw_bitmap(&gui_global_surface, image); }

void Gui_Draw_Point(uint16_t x, uint16_t y, uint16_t color, uint32_t size, uint32_t style)
{
    gui_surface_point(&gui_global_surface, x, y, color, size, style);
}

void Gui_Draw_Line(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint16_t color,
                   uint32_t line_width, uint32_t line_style)
{
    gui_surface_line(&gui_global_surface, x0, y0, x1, y1, color, line_width, line_style);
}

void Gui_Draw_Rectangle(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint16_t color,
                        uint32_t fill, uint32_t line_width)
{
    gui_surface_rectangle(&gui_global_surface, x0, y0, x1, y1, color, fill, line_width);
}

void Gui_Draw_Circle(uint16_t xc, uint16_t yc, uint16_t r, uint16_t color, uint32_t fill,
                     uint32_t line_width)
{
    if (gui_surface_circle(&gui_global_surface, xc, yc, r, color, fill, line_width) ==
        GUI_SURFACE_OFF_CANVAS) {
        // puts adds the newline, so the line ends in \r\n as the one from Image_Init does.
        puts("ERR:circle center point out of screen area!\r");
    }
}

void Gui_Draw_Char(uint16_t x, uint16_t y, uint8_t c, const GuiFont *font, uint16_t bg,
                   uint16_t fg)
{
    gui_surface_char(&gui_global_surface, x, y, c, font, bg, fg);
}

void Gui_Draw_Str(uint16_t x, uint16_t y, const char *s, const GuiFont *font, uint16_t bg,
                  uint16_t fg)
{
    gui_surface_str(&gui_global_surface, x, y, s, font, bg, fg);
}

void Gui_Draw_Num(uint16_t x, uint16_t y, int32_t n, const GuiFont *font, uint16_t bg,
                  uint16_t fg)
{
    gui_surface_num(&gui_global_surface, x, y, n, font, bg, fg);
}

void Gui_draw_time(uint16_t x, uint16_t y, const GuiTime *t, const GuiFont *font, uint16_t bg,
                   uint16_t fg)
{
    gui_surface_time(&gui_global_surface, x, y, t, font, bg, fg);
}

// An é is two bytes in UTF-8: one cell here, but two blank cells through Gui_Draw_Str, which goes
// byte by byte.
void Gui_Draw_Text(uint16_t x, uint16_t y, const char *s, uint32_t length, const GuiFont *font,
                   uint16_t bg, uint16_t fg)
{
    gui_surface_text(&gui_global_surface, x, y, s, length, font, bg, fg);
}

void Gui_Draw_Text_Aligned(uint16_t x, uint16_t y, uint16_t width, const char *s,
                           uint32_t length, const GuiFont *font, uint32_t align, uint16_t bg,
                           uint16_t fg)
{
    gui_surface_text_aligned(&gui_global_surface, x, y, width, s, length, font, align, bg, fg);
}

uint32_t Gui_Draw_Text_Wrapped(uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                               const char *s, uint32_t length, const GuiFont *font,
                               uint32_t align, uint16_t bg, uint16_t fg)
{
    // The count is what a caller adds to s for the next box: 180 of 300 bytes laid out leaves s +
    // 180 with length 120.
    return gui_surface_text_wrapped(&gui_global_surface, x, y, width, height, s, length, font,
                                    align, bg, fg);
}

uint32_t Gui_Text_Cells(const char *s, uint32_t length) { return gui_text_cells(s, length); }

// Takes no surface, so text can be measured before Image_Init has run.
uint32_t Gui_Text_Width(const char *s, uint32_t length, const GuiFont *font)
{
    return gui_text_width(s, length, font);
}
