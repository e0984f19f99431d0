/* The demo's test picture drawn through the paint library's surface calls, on any surface:
 * the same calls as Demo_Draw_Picture, so that painting through a surface of one's own can
 * be set beside painting through the globals. Not part of the installed interface. */
#ifndef EPD_DEMO_PICTURE_SURFACE_H
#define EPD_DEMO_PICTURE_SURFACE_H

#include "epd_gui_surface.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Demo_Draw_Picture on the surface given (meant for the 250 x 122 landscape canvas). */
void Demo_Draw_Picture_On(GuiSurface *surface);

#ifdef __cplusplus
}
#endif

#endif
