#include "clock_loop.h"

#include <math.h>

#include "clock_panel.h"
#include "clock_schedule.h"

namespace {

constexpr double kDaySeconds = 24 * 60 * 60;

// What to add to the local time so that the face starts at options->start.
double face_offset(const ClockOptions *options, double local_now)
{
    if (options->start < 0) {
        return 0;
    }
    double of_day = fmod(local_now, kDaySeconds);
    if (of_day < 0) {
        of_day += kDaySeconds;
    }
    return double(options->start) - of_day;
}

bool show(const ClockLayout *layout, const ClockStep *step)
{
    if (step->action == kClockFull) {
        clock_panel_full(layout, step->text);
    } else {
        clock_panel_partial(layout, step->text, step->first_cell, step->last_cell);
    }
    return !clock_panel_failed() && !clock_panel_stopped();
}

}  // namespace

int clock_run(const ClockOptions *options, const ClockTimeSource *time, int (*stop_requested)(void),
              FILE *out)
{
    const ClockSchedule schedule = {options->minutes, options->full_every};
    const ClockLayout *layout = clock_layout(options->minutes);
    ClockShown shown = {};
    long updates = 0;

    clock_panel_open();
    const double offset = face_offset(options, time->local_now());
    while (!clock_panel_failed() && !stop_requested() &&
           (options->updates == 0 || updates < options->updates)) {
        const ClockStep step = clock_next_step(&schedule, &shown, time->local_now() + offset);
        if (step.action == kClockWait) {
            time->sleep_ms(step.sleep_ms);
            continue;
        }
        if (!show(layout, &step)) {
            break;
        }
        clock_step_done(&shown, &step);
        updates++;
        fprintf(out, "%s\n", step.text);
        fflush(out);  // one line at a time into a pipe or the journal
    }
    clock_panel_close();
    if (stop_requested() && !clock_panel_failed()) {
        fprintf(out, "stopped; the panel is asleep and released\n");
    }
    return clock_panel_failed() ? 1 : 0;
}
