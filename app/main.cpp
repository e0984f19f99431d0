/* The demo: clear the panel, show the test picture, clear it again. */
#include <stdint.h>
#include <stdio.h>

#include "2in13_epd.h"
#include "board_lgpio.h"
#include "demo_picture.h"

void delay_ms(uint32_t n)
{
    delay(n);
}

int main(void)
{
    /* Line by line, so each line shows at once under a pipe, ssh or a service's journal. */
    setvbuf(stdout, NULL, _IOLBF, 0);
    puts("2.13inch epaper demo\r");
    EPD_GPIO_Init();
    puts("out of counting");

    EPD_HW_Init();
    EPD_WhiteScreen_White();
    EPD_DeepSleep();
    delay_ms(3000);

    puts("NewImage:BlackImage and RedImage\r");
    Demo_Show_Picture();
    EPD_DeepSleep();
    delay_ms(3000);

    EPD_HW_Init();
    EPD_WhiteScreen_White();
    EPD_DeepSleep();

    Gpio_unexport();
    puts("end");
    return EPD_Failed() ? 1 : 0;
}
