/* A C program built against the installed library: draws a few pixels and a line of text
 * and shows them with a full refresh. Exits 0 when the panel answered throughout. */
#include <stdio.h>

#include "2in13_epd.h"
#include "board_lgpio.h"
#include "epd_gui.h"
#include "fonts.h"

int main(void)
{
    EPD_GPIO_Init();
    EPD_HW_Init_GUI();

    Image_Init(BWimage, EPD_WIDTH, EPD_HEIGHT, 90, 255);
    Image_Init(RWimage, EPD_WIDTH, EPD_HEIGHT, 90, 255);
    Gui_Clear(0xFF);
    for (uint16_t x = 10; x < 20; x++) {
        Gui_SetPixel(x, 10, GUI_BLACK);
        Gui_SetPixel(x, 12, GUI_RED);
    }
    Gui_Draw_Str(10, 30, "from C", &Font16, 0xFF, GUI_BLACK);
    EPD_Display(BWimage, RWimage);

    EPD_DeepSleep();
    Gpio_unexport();
    if (EPD_Failed()) {
        fprintf(stderr, "hello_panel: the panel did not answer\n");
        return 1;
    }
    return 0;
}
