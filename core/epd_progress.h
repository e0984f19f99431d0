/* What a panel says about its refreshes while they run: a call when a refresh that redraws
 * the glass begins (the panel takes about 15 s for a full one) and when the panel is done
 * with it, so that a program can tell a person what it is waiting for. The panels print
 * nothing themselves. Used by the core (epd_panel_set_progress) and the classic calls
 * (EPD_Set_Progress). */
#ifndef EPD_PROGRESS_H
#define EPD_PROGRESS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    EPD_PROGRESS_START = 0,
    EPD_PROGRESS_END = 1
} EpdProgressStage;

/* The panel fills it; fields a later version adds come after these, and `size` says how
 * much of it there is. */
typedef struct {
    uint32_t size;        /* sizeof(EpdProgress) of the library that made it */
    int stage;            /* EPD_PROGRESS_START or EPD_PROGRESS_END */
    int refresh;          /* EPD_FULL, EPD_FAST, EPD_PARTIAL or EPD_BASE (epd_core.h) */
    const char *name;     /* "full refresh", "fast refresh", "partial refresh", "base refresh" */
    uint32_t expected_ms; /* how long a real panel takes for it at room temperature */
    uint32_t elapsed_ms;  /* at the end: how long the panel was waited for; 0 at the start */
    int error;            /* at the end: 0, or the failure that ended the wait */
} EpdProgress;

/* Called from inside the call that refreshes; it must not call the panel back. */
typedef void (*EpdProgressFn)(void *context, const EpdProgress *progress);

#ifdef __cplusplus
}
#endif

#endif
