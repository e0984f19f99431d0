/*
 * Paints a fixed test picture into the two global planes, then shows it. Drawing changes memory
 * alone and the glass changes only with EPD_Display, so the canvas is described and painted before
 * that call.
 */
#include "demo_picture.h"

#include "2in13_epd.h"
#include "epd_gui.h"
#include "fonts.h"

void Demo_Draw_Picture(void)
{
    Gui_Clear(0xFF);

    /* points of four sizes */
    Gui_Draw_Point(3, 1, GUI_BLACK, 1, POINT_STYLE_CENTRED);
    Gui_Draw_Point(3, 15, GUI_BLACK, 2, POINT_STYLE_CENTRED);
    // Size n gives a square of side 2n - 1: size 3 at (5, 40) covers columns 2 to 6 and rows 37 to
    // 41.
    Gui_Draw_Point(5, 40, GUI_BLACK, 3, POINT_STYLE_CENTRED);
    Gui_Draw_Point(5, 55, GUI_BLACK, 4, POINT_STYLE_CENTRED);

    Gui_Draw_Line(5, 5, 30, 110, GUI_BLACK, 1, LINE_SOLID);
    Gui_Draw_Line(5, 30, 45, 30, GUI_BLACK, 1, LINE_SOLID);

    Gui_Draw_Rectangle(15, 5, 55, 45, GUI_BLACK, FILL_NONE, 1);
    Gui_Draw_Rectangle(75, 5, 110, 30, GUI_BLACK, FILL_SOLID, 1);

    Gui_Draw_Circle(150, 25, 18, GUI_BLACK, FILL_NONE, 1);
    Gui_Draw_Circle(216, 25, 18, GUI_RED, FILL_SOLID, 1);

    /* 0xFF as background: the glyphs' clear bits leave the picture as it is */
    Gui_Draw_Str(20, 50, "abcdefg", &Font12, 0xFF, GUI_BLACK);
    Gui_Draw_Str(100, 50, "ABCabc012345", &Font16, 0xFF, GUI_BLACK);
    Gui_Draw_Str(40, 70, "2.13\" E-Paper", &Font20, 0xFF, GUI_RED);
    Gui_Draw_Str(60, 95, "KORVANTIS", &Font24, 0xFF, GUI_RED);
}

void Demo_Show_Picture(void)
{
    Image_Init(BWimage, EPD_WIDTH, EPD_HEIGHT, 90, 255);
    Image_Init(RWimage, EPD_WIDTH, EPD_HEIGHT, 90, 255);
    // The demo's main puts the panel into deep sleep before this, so the controller needs its
    // set-up again.
    EPD_HW_Init_GUI();
    Demo_Draw_Picture();
    EPD_Display(BWimage, RWimage);
}
