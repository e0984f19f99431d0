/* Inside a panel: its state, and the steps everything it says to the controller is made of
 * (a command, data, the reset pulse, the busy wait, deep sleep), each gated by the panel's
 * failure state. The public calls of epd_core.h and the classic EPD_* calls both stand on
 * these; the classic ones keep their panel in static storage. Not part of the installed
 * interface. */
#ifndef EPD_PANEL_ENGINE_H
#define EPD_PANEL_ENGINE_H

#include <signal.h>
#include <stddef.h>
#include <stdint.h>

#include "epd_core.h"
#include "epd_lgpio_link.h"
#include "epd_steps.h"

/* The controller's RAM as the panel uses it: 16 bytes a row (122 columns), 250 rows. */
constexpr uint32_t kPanelRowBytes = 16;
constexpr uint32_t kPanelRows = 250;
constexpr uint32_t kPanelPlaneBytes = kPanelRowBytes * kPanelRows;

/* The busy wait's default limit: a full refresh takes about 15 s at room temperature and
 * longer when the panel is cold; a minute leaves room for that without hanging for ever. */
constexpr uint32_t kDefaultBusyTimeoutMs = 60000;

struct EpdPanel {
    EpdBus bus;
    int failure;            /* the first failure (EPD_E_...), 0 while none */
    int bus_error;          /* the bus's own error behind it */
    char failure_text[160]; /* the failure in a line, with the bus's reason; "" while none */
    uint32_t busy_timeout_ms;
    uint32_t failed_wait_ms; /* the limit of the wait that ran out */
    volatile sig_atomic_t stop_requested;

    /* The refresh the controller is busy with, for the wait's limit and the progress calls. */
    uint8_t last_command;  /* for a refresh option sent as data after its command */
    uint8_t update_option; /* display update control 2, as sent last */
    int refresh_under_way; /* EPD_FULL ... while its wait is to come, else -1 */
    EpdProgressFn progress;
    void *progress_context;

    bool asleep;              /* deep sleep sent and nothing since */
    bool touched;             /* anything sent or the reset line moved since the open */
    bool final_sleep_made;    /* after a failure: the one last sleep went out */
    bool sending_final_sleep; /* ... and is going out now */

    /* What the controller holds, for partial refreshes and the refresh policy. */
    bool shown;            /* a full, fast or base refresh has been made */
    bool previous_in_step; /* RAM 0x26 holds the black/white picture the glass shows */
    bool registers_set;    /* the set-up's registers hold since the last reset */
    uint32_t partials_since_full;
    uint64_t last_full_ms;
    int last_refresh;
    EpdRefreshPolicy policy;
    uint8_t shown_bw[kPanelPlaneBytes];  /* RAM 0x24 as the glass shows it */
    uint8_t shown_red[kPanelPlaneBytes]; /* the red the glass shows, as a canvas's red plane */
    uint32_t notes;                      /* EPD_NOTE_... since the open */
    uint8_t scratch[4096];               /* a complemented plane or gathered window rows */

    bool closed;            /* epd_panel_close was called, or the open failed: nothing goes out */
    bool open_failed;       /* the bus could not be opened: every call returns that failure */
    bool allocated;         /* made by epd_panel_open*: freed by epd_panel_free */
    EpdLgpioLink *own_link; /* the link of a panel the core opened over lgpio */
};

/* A fresh panel over `bus`, in the caller's storage. */
void epd_panel_init(EpdPanel *panel, const EpdBus *bus);

/* Records a failure (the first one counts) with the bus's error behind it, and its line
 * (the error's text, the bus's reason after it). */
void epd_panel_fail(EpdPanel *panel, int error, int bus_error);
/* Whether the failure stops all traffic (the link is gone) or all but a last sleep. */
bool epd_failure_is_link(int error);
/* Whether bytes may go out now. */
bool epd_panel_may_send(const EpdPanel *panel);

/* The steps; each returns 0 or the panel's failure, and sends nothing after one. */
int epd_panel_command(EpdPanel *panel, uint8_t command, const uint8_t *parameters,
                      uint32_t count);
int epd_panel_data(EpdPanel *panel, const uint8_t *bytes, uint32_t count);
/* A RAM write command and a whole plane after it, each byte XORed with `invert`. */
int epd_panel_plane(EpdPanel *panel, uint8_t ram, const uint8_t *plane, uint32_t count,
                    uint8_t invert);
/* Reset low for 10 ms, then high, then 10 ms for the controller to come up. */
int epd_panel_reset_pulse(EpdPanel *panel);
/* While busy is high: polling every 1-10 ms, at most the busy timeout for a refresh (or
 * EPD_START_TIMEOUT_MS for any other wait), and at most a second after a stop request. The
 * end of a refresh's wait is said to the progress call. */
int epd_panel_wait(EpdPanel *panel);
void epd_panel_pause(EpdPanel *panel, uint32_t ms);
int epd_panel_run(EpdPanel *panel, const EpdStep *steps, size_t count);
template <size_t N>
static inline int epd_panel_run(EpdPanel *panel, const EpdStep (&steps)[N])
{
    return epd_panel_run(panel, steps, N);
}
/* Deep sleep (0x10 0x01), then 100 ms before the controller may be reset again. After a
 * failure: once, with a reset pulse before it; nothing after a lost link. */
int epd_panel_deep_sleep(EpdPanel *panel);

#endif
