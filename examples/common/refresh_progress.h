/* Progress of the refreshes that take seconds, for a person at a terminal: a line on
 * standard error as one begins ("epd_demo: full refresh, about 15 s") and as it ends
 * ("epd_demo: full refresh done in 14.9 s"). Printed when standard error is a terminal or
 * when asked (--progress), so a pipe or a service's journal stays as it was; standard
 * output never gets them. Partial refreshes, under a second, say nothing. */
#ifndef EPD_REFRESH_PROGRESS_H
#define EPD_REFRESH_PROGRESS_H

#include <stdio.h>
#include <unistd.h>

#include "2in13_epd.h"
#include "epd_core.h"
#include "epd_progress.h"

/* Refreshes shorter than this are over before a line would help. */
#define REFRESH_PROGRESS_LEAST_MS 1000u

/* An EpdProgressFn; its context is the program's name. */
static void refresh_progress_line(void *context, const EpdProgress *p)
{
    const char *program = (const char *)context;
    if (p->expected_ms < REFRESH_PROGRESS_LEAST_MS) {
        return;
    }
    if (p->stage == EPD_PROGRESS_START) {
        fprintf(stderr, "%s: %s, about %u s\n", program, p->name,
                (unsigned)((p->expected_ms + 500) / 1000));
    } else if (p->error == 0) {
        fprintf(stderr, "%s: %s done in %.1f s\n", program, p->name, p->elapsed_ms / 1000.0);
    } else {
        fprintf(stderr, "%s: %s not finished after %.1f s\n", program, p->name,
                p->elapsed_ms / 1000.0);
    }
}

/* Sets the classic calls' progress to print the lines when `asked`, or when standard
 * error is a terminal. */
static inline void refresh_progress_start(const char *program, int asked)
{
    if (asked || isatty(STDERR_FILENO)) {
        EPD_Set_Progress(refresh_progress_line, (void *)program);
    }
}

/* The same for a panel of the core's. */
static inline void refresh_progress_watch(EpdPanel *panel, const char *program, int asked)
{
    if (asked || isatty(STDERR_FILENO)) {
        epd_panel_set_progress(panel, refresh_progress_line, (void *)program);
    }
}

#endif
