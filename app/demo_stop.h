/* SIGINT and SIGTERM during the demo: the wait on the panel under way gives up within a
 * second, the remaining steps are skipped, and the run ends as it always does, with the panel
 * asleep and released; then the demo ends by that signal, so its caller knows it was cut
 * short. A repeat of the signal changes nothing: the stop takes a few seconds at most. */
#ifndef EPD_DEMO_STOP_H
#define EPD_DEMO_STOP_H

void demo_stop_install(void);
/* Nonzero once a stop was asked for. */
int demo_stop_requested(void);
/* After a stop, ends the program by the signal that asked for it; else returns. */
void demo_stop_finish(void);

#endif
