/* Driver pieces shared between its source files; not part of the public interface. */
#ifndef EPD_INTERNAL_H
#define EPD_INTERNAL_H

/* Nonzero while bytes may go out to the panel: the link works and no wait has failed (or
 * the last sleep after one is being sent). */
int epd_may_send(void);

/* Reset line low for 10 ms, then high, then 10 ms for the controller to come up. */
void epd_hardware_reset(void);

#endif
