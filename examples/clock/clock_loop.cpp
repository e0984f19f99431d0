#include "clock_loop.h"

#include <math.h>

#include "clock_face.h"
#include "clock_panel.h"
#include "clock_schedule.h"
#include "clock_signals.h"
#include "notes.h"
#include "refresh_progress.h"

namespace {

constexpr double kDaySeconds = 24 * 60 * 60;

// What to add to the local time so that the face starts at options->start.
double face_offset(const ClockOptions *options, double local_now)
{
    if (options->start < 0) {
        return 0;
    }
    // fmod keeps the sign of local_now, so a time before the epoch leaves a negative remainder.
    double of_day = fmod(local_now, kDaySeconds);
    if (of_day < 0) {
        of_day += kDaySeconds;
    }
    // A start of 36000 (10:00:00) at a local time of day of 32400 (09:00:00) gives 3600, which is
    // added to each later reading.
    return double(options->start) - of_day;
}

bool show(ClockPanel *clock, const ClockLayout *layout, const ClockStep *step)
{
    if (step->action == kClockFull) {
        clock_panel_full(clock, layout, step->text);
    } else {
        clock_panel_partial(clock, layout, step->text, step->first_cell, step->last_cell);
    }
    return !clock_panel_failed(clock) && !clock_panel_stopped(clock);
}

// The time shown, as a line: false once it cannot be written (the reader of a pipe gone,
// a full disk), when there is no one to show the times to any more.
bool say_time(FILE *out, const char *text)
{
    fprintf(out, "%s\n", text);
    return fflush(out) == 0 && !ferror(out);  // one line at a time into a pipe or the journal
}

// The face in the font of --font at --size (or the largest that fits): 0, or the exit
// status with its reason said on standard error.
int font_layout(const ClockOptions *options, EpdFont **font, ClockLayout *layout)
{
    int32_t size = int32_t(options->size);
    if (size == 0) {
        size = clock_font_largest_size(options->font, options->minutes);
        if (size == 0) {
            fprintf(stderr, "epd_clock: %s: the time fits the face at no size\n", options->font);
            return 1;
        }
    }
    const int loaded = size < 0 ? size : epd_font_load(options->font, size, font);
    if (loaded != EPD_OK) {
        fprintf(stderr, "epd_clock: %s: %s\n", options->font, epd_error_text(loaded));
        return 1;
    }
    // Without --size no size was asked: a bitmap font at its own size is what was wanted.
    const uint32_t unasked = options->size == 0 ? EPD_NOTE_FONT_SIZE : 0;
    say_notes("epd_clock", options->font, epd_font_notes(*font) & ~unasked, 0);
    if (!clock_font_layout(options->minutes, *font, layout)) {
        fprintf(stderr, "epd_clock: the time does not fit the face at --size %ld (%u x %u pixels): "
                        "try a smaller size\n",
                options->size, kClockFaceColumns, kClockCellRows);
        return 2;
    }
    return 0;
}

}  // namespace

int clock_run(const ClockOptions *options, const ClockTimeSource *time, int (*stop_requested)(void),
              FILE *out)
{
    // This and font start out empty because the failure path frees both, even when font_layout
    // returned before filling them.
    ClockLayout font_face = {};
    EpdFont *font = nullptr;
    if (options->font != nullptr) {
        const int status = font_layout(options, &font, &font_face);
        if (status != 0) {
            clock_font_layout_free(&font_face);
            epd_font_free(font);
            return status;
        }
    }
    const int status = clock_show(options, font != nullptr ? &font_face : clock_layout(options->minutes),
                                  time, stop_requested, out);
    if (font != nullptr) {
        clock_font_layout_free(&font_face);
        epd_font_free(font);
    }
    return status;
}

int clock_show(const ClockOptions *options, const ClockLayout *layout, const ClockTimeSource *time,
               int (*stop_requested)(void), FILE *out)
{
    const ClockSchedule schedule = {options->minutes, options->full_every};
    ClockShown shown = {};
    long updates = 0;

    ClockPanel clock;
    const int opened = clock_panel_open(&clock);
    if (opened != EPD_OK) {
        clock_panel_say_failure(&clock, opened, out);
        clock_panel_close(&clock);
        return 1;
    }
    clock_signals_watch(clock.panel);
    refresh_progress_watch(clock.panel, "epd_clock", options->progress);
    const double offset = face_offset(options, time->local_now());
    bool heard = true;
    while (heard && !clock_panel_failed(&clock) && !stop_requested() &&
           (options->updates == 0 || updates < options->updates)) {
        const ClockStep step = clock_next_step(&schedule, &shown, time->local_now() + offset);
        if (step.action == kClockWait) {
            time->sleep_ms(step.sleep_ms);
            continue;
        }
        if (!show(&clock, layout, &step)) {
            break;
        }
        clock_step_done(&shown, &step);
        updates++;
        heard = say_time(out, step.text);
    }
    const bool failed = clock_panel_failed(&clock) != 0;
    if (failed) {
        clock_panel_say_failure(&clock, 0, out);
    } else if (clock_panel_stopped(&clock)) {
        fprintf(out, "epd_clock: the panel was still busy when asked to stop; a reset pulse ends its refresh\n");
    }
    clock_signals_watch(nullptr);
    clock_panel_close(&clock);
    if (stop_requested() && !failed) {
        fprintf(out, "stopped; the panel is asleep and released\n");
    }
    return failed ? 1 : 0;
}
