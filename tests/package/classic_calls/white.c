/* A program of the classic calls, built against the installed package: the panel cleared to
 * white with one full refresh, then asleep and released. Exits 0 when the panel answered. */
#include <epd2in13/2in13_epd.h>
#include <epd2in13/board_lgpio.h>

int main(void)
{
    EPD_GPIO_Init();
    EPD_HW_Init();
    EPD_WhiteScreen_White();
    EPD_DeepSleep();
    Gpio_unexport();
    return EPD_Failed() ? 1 : 0;
}
