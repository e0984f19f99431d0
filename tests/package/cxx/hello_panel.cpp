// A C++ program built against the installed package through find_package: the C headers
// from C++, and with the emulator backend a look at what the emulated panel shows.
#include <cstdio>

#include "2in13_epd.h"
#include "board_lgpio.h"
#include "epd_gui.h"
#include "fonts.h"
#ifdef HELLO_PANEL_EMULATOR
#include "epd_sim.h"
#endif

int main()
{
    EPD_GPIO_Init();
    EPD_HW_Init_GUI();

    Image_Init(BWimage, EPD_WIDTH, EPD_HEIGHT, 90, 255);
    Image_Init(RWimage, EPD_WIDTH, EPD_HEIGHT, 90, 255);
    Gui_Clear(0xFF);
    Gui_Draw_Rectangle(10, 10, 30, 20, GUI_BLACK, FILL_SOLID, 1);
    Gui_Draw_Circle(100, 60, 20, GUI_RED, FILL_SOLID, 1);
    Gui_Draw_Str(10, 90, "from C++", &Font20, 0xFF, GUI_BLACK);
    EPD_Display(BWimage, RWimage);
    EPD_DeepSleep();
    Gpio_unexport();
    if (EPD_Failed()) {
        std::fprintf(stderr, "hello_panel: the panel did not answer\n");
        return 1;
    }

#ifdef HELLO_PANEL_EMULATOR
    // Points are painted one pixel up and left: the rectangle covers 9..29 x 9..18.
    const bool ok = epdsim::redraw_count() == 1 && epdsim::landscape(15, 15) == epdsim::Colour::Black &&
                    epdsim::landscape(99, 59) == epdsim::Colour::Red &&
                    epdsim::landscape(200, 5) == epdsim::Colour::White;
    if (!ok) {
        std::fprintf(stderr, "hello_panel: the emulated panel does not show the picture\n");
        return 1;
    }
#endif
    return 0;
}
