/* Driver pieces shared between its source files; not part of the public interface. */
#ifndef EPD_INTERNAL_H
#define EPD_INTERNAL_H

/* Reset line low for 10 ms, then high, then 10 ms for the controller to come up. */
void epd_hardware_reset(void);

#endif
