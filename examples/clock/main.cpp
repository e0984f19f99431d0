// epd_clock: the local time on the panel, hh:mm:ss each second or hh:mm each minute, until
// stopped. The base picture (title, frame, caption) goes up with the time in it through a
// full refresh; from then on only the cells that changed are rewritten, in one partial
// refresh an update, with a full refresh now and then to clear the ghosting partial ones
// leave. `epd_clock --help` lists the options.
#include <stdio.h>

#include "clock_loop.h"
#include "clock_options.h"
#include "clock_signals.h"
#include "clock_time.h"
#include "standard_output.h"
#include "standard_streams.h"

int main(int argc, char **argv)
{
    /* Before anything is opened: a closed 0-2 would give its number to a file. */
    if (epd_hold_standard_streams() != 0) {
        return 1;
    }
    ClockOptions options;
    switch (clock_parse_options(argc, argv, &options)) {
    case kClockHelpCommand: clock_print_usage(stdout); return finish_standard_output("epd_clock", 0);
    case kClockUsageError: return 2;
    case kClockRunCommand: break;
    }
    clock_signals_install();
    const int status = clock_run(&options, clock_board_time(), clock_stop_requested, stdout);
    return finish_standard_output("epd_clock", status);
}
