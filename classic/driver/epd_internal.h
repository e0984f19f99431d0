/* Driver pieces shared between its source files; not part of the public interface. */
#ifndef EPD_INTERNAL_H
#define EPD_INTERNAL_H

#include "epd_panel_engine.h"

/* The one panel of the classic calls: over the board layer's handles, byte by byte. */
EpdPanel *epd_classic_panel(void);
/* Prints one line for a failure of that panel not reported yet: what failed and what to
 * check. Every classic call that talks to the panel ends with it. */
void epd_classic_report(void);

#endif
