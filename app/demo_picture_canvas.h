/* The demo's test picture drawn through the core's canvas calls: the same pixels as
 * Demo_Draw_Picture, with each shape given at the pixels it covers (the classic shapes land
 * one pixel up and left of theirs). Beside the classic calls, it shows what painting through
 * a canvas object costs. Not part of the installed interface. */
#ifndef EPD_DEMO_PICTURE_CANVAS_H
#define EPD_DEMO_PICTURE_CANVAS_H

#include "epd_core.h"

#ifdef __cplusplus
extern "C" {
#endif

/* On a 250 x 122 landscape canvas. */
void Demo_Draw_Picture_On_Canvas(EpdCanvas *canvas);

#ifdef __cplusplus
}
#endif

#endif
