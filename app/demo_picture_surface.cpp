/*
 * Repeats the test picture's drawing on a surface the caller has already set up with its planes,
 * handing that surface to each call. The clear comes first because it would wipe out shapes drawn
 * before it.
 */
#include "demo_picture_surface.h"

#include "fonts.h"

// A change to these calls belongs in Demo_Draw_Picture too, or the timings of the two stop being
// comparable.
void Demo_Draw_Picture_On(GuiSurface *surface)
{
    gui_surface_clear(surface, 0xFF);

    /* points of four sizes */
    gui_surface_point(surface, 3, 1, GUI_BLACK, 1, POINT_STYLE_CENTRED);
    gui_surface_point(surface, 3, 15, GUI_BLACK, 2, POINT_STYLE_CENTRED);
    gui_surface_point(surface, 5, 40, GUI_BLACK, 3, POINT_STYLE_CENTRED);
    gui_surface_point(surface, 5, 55, GUI_BLACK, 4, POINT_STYLE_CENTRED);

    gui_surface_line(surface, 5, 5, 30, 110, GUI_BLACK, 1, LINE_SOLID);
    gui_surface_line(surface, 5, 30, 45, 30, GUI_BLACK, 1, LINE_SOLID);

    gui_surface_rectangle(surface, 15, 5, 55, 45, GUI_BLACK, FILL_NONE, 1);
    gui_surface_rectangle(surface, 75, 5, 110, 30, GUI_BLACK, FILL_SOLID, 1);

    gui_surface_circle(surface, 150, 25, 18, GUI_BLACK, FILL_NONE, 1);
    gui_surface_circle(surface, 216, 25, 18, GUI_RED, FILL_SOLID, 1);

    /* 0xFF as background: the glyphs' clear bits leave the picture as it is */
    gui_surface_str(surface, 20, 50, "abcdefg", &Font12, 0xFF, GUI_BLACK);
    // Text starts at the very pixel given, here column 100, row 50, with none of the shapes' shift
    // up and left.
    gui_surface_str(surface, 100, 50, "ABCabc012345", &Font16, 0xFF, GUI_BLACK);
    gui_surface_str(surface, 40, 70, "2.13\" E-Paper", &Font20, 0xFF, GUI_RED);
    gui_surface_str(surface, 60, 95, "KORVANTIS", &Font24, 0xFF, GUI_RED);
}
