/* Hello from C: a greeting in black, a red bar and a framed box, shown with one full
 * refresh; then the panel goes to sleep. Exits 0 when the panel answered throughout. */
#include <stdio.h>
#include <string.h>

#include <epd2in13/2in13_epd.h>
#include <epd2in13/board_lgpio.h>
#include <epd2in13/epd_gui.h>
#include <epd2in13/fonts.h>

int main(int argc, char **argv)
{
    if (argc > 1) { /* no options but --help */
        const int help = argc == 2 && (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h"));
        fputs("usage: hello_c\nShows a greeting on the panel with one full refresh.\n",
              help ? stdout : stderr);
        return help ? (fflush(stdout) != 0 || ferror(stdout)) : 2;
    }
    EPD_GPIO_Init(); /* opens the GPIO chip, claims the lines, opens SPI */
    if (EPD_Failed()) {
        fprintf(stderr, "hello: no panel link (GPIO chip or SPI could not be opened)\n");
        Gpio_unexport();
        return 1;
    }

    /* Both planes as one 250 x 122 landscape canvas, white all over. */
    Image_Init(BWimage, EPD_WIDTH, EPD_HEIGHT, 90, GUI_FILL_WHITE);
    Gui_Clear(GUI_FILL_WHITE);

    Gui_Draw_Str(20, 20, "Hello, panel!", &Font24, GUI_WHITE, GUI_BLACK);
    Gui_Draw_Rectangle(20, 60, 230, 70, GUI_RED, FILL_SOLID, 1);
    Gui_Draw_Rectangle(20, 80, 230, 110, GUI_BLACK, FILL_NONE, 2);
    Gui_Draw_Str(30, 88, "from C", &Font16, GUI_WHITE, GUI_BLACK);

    EPD_HW_Init_GUI();               /* controller set up for the paint library's planes */
    EPD_Display(BWimage, RWimage);   /* sends both planes and refreshes once */
    EPD_DeepSleep();
    Gpio_unexport();

    if (EPD_Failed()) {
        fprintf(stderr, "hello: the panel did not answer\n");
        return 1;
    }
    return 0;
}
