/*
 * Paints the test picture in zero-based coordinates on a canvas the caller owns, and leaves
 * showing it to the caller.
 */
#include "demo_picture_canvas.h"

void Demo_Draw_Picture_On_Canvas(EpdCanvas *canvas)
{
    epd_canvas_clear(canvas, EPD_WHITE);

    /* points of four sizes: squares of side 1, 3, 5 and 7 */
    epd_canvas_pixel(canvas, 2, 0, EPD_BLACK);
    epd_canvas_rectangle(canvas, 1, 13, 3, 15, EPD_BLACK, 1, 1);
    epd_canvas_rectangle(canvas, 2, 37, 6, 41, EPD_BLACK, 1, 1);
    epd_canvas_rectangle(canvas, 1, 51, 7, 57, EPD_BLACK, 1, 1);

    epd_canvas_line(canvas, 4, 4, 29, 109, EPD_BLACK, 1, 0);
    epd_canvas_line(canvas, 4, 29, 44, 29, EPD_BLACK, 1, 0);

    epd_canvas_rectangle(canvas, 14, 4, 54, 44, EPD_BLACK, 0, 1);
    // The bottom is 28, not 29: the classic filled rectangle leaves out its last row, while the
    // outline above keeps its own (45 becomes 44).
    epd_canvas_rectangle(canvas, 74, 4, 109, 28, EPD_BLACK, 1, 1);

    epd_canvas_circle(canvas, 149, 24, 18, EPD_BLACK, 0, 1);
    epd_canvas_circle(canvas, 215, 24, 18, EPD_RED, 1, 1);

    // EPD_NONE does the work of the classic 0xFF background, so only the strokes are painted.
    epd_canvas_text(canvas, 20, 50, "abcdefg", -1, epd_font(12), EPD_BLACK, EPD_NONE);
    epd_canvas_text(canvas, 100, 50, "ABCabc012345", -1, epd_font(16), EPD_BLACK, EPD_NONE);
    epd_canvas_text(canvas, 40, 70, "2.13\" E-Paper", -1, epd_font(20), EPD_RED, EPD_NONE);
    epd_canvas_text(canvas, 60, 95, "KORVANTIS", -1, epd_font(24), EPD_RED, EPD_NONE);
}
