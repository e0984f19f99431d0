// The steps a panel says everything with, gated by its failure state.
#include "epd_panel_engine.h"

#include <stdio.h>
#include <string.h>

namespace {

constexpr uint32_t kLongestPollPauseMs = 10;
// How long a busy wait goes on after a stop request: a partial refresh ends in that time,
// a missing panel or a long refresh no longer holds up the stop.
constexpr uint64_t kStopGraceMs = 1000;
constexpr uint32_t kResetPulseMs = 10;
constexpr uint32_t kAfterDeepSleepMs = 100;
constexpr uint32_t kSpacedDataMs = 10;

/* How long a real panel takes for each kind of refresh, at room temperature. */
constexpr uint32_t kFullRefreshMs = 15000;
constexpr uint32_t kFastRefreshMs = 2000;
constexpr uint32_t kPartialRefreshMs = 600;

/* The kind of refresh an update option runs, by its steps: black and white only is
 * partial, one without a waveform to load runs the fast one loaded at set-up, and one that
 * leaves the drive on lays down the base for partial ones. */
int refresh_kind(uint8_t option)
{
    if (option & kUpdateStepPartialMode) {
        return EPD_PARTIAL;
    }
    if (!(option & (kUpdateStepLoadWaveform | kUpdateStepLoadTemperature))) {
        return EPD_FAST;
    }
    return option == kUpdateBaseMap ? EPD_BASE : EPD_FULL;
}

EpdProgress progress_of(int stage, int refresh)
{
    static const char *const kNames[] = {"full refresh", "fast refresh", "partial refresh",
                                         "base refresh"};
    static const uint32_t kMs[] = {kFullRefreshMs, kFastRefreshMs, kPartialRefreshMs,
                                   kFullRefreshMs};
    EpdProgress p;
    p.size = sizeof p;
    p.stage = stage;
    p.refresh = refresh;
    p.name = kNames[refresh];
    p.expected_ms = kMs[refresh];
    p.elapsed_ms = 0;
    p.error = 0;
    return p;
}

/* An activation that redraws the glass begins a refresh, said to the progress call. */
void note_command(EpdPanel *panel, uint8_t command, const uint8_t *parameters, uint32_t count)
{
    panel->last_command = command;
    if (command == kDisplayUpdateControl2 && count >= 1) {
        panel->update_option = parameters[0];
    } else if (command == kMasterActivation) {
        if (panel->update_option & kUpdateStepDisplay) {
            panel->refresh_under_way = refresh_kind(panel->update_option);
            if (panel->progress) {
                const EpdProgress p = progress_of(EPD_PROGRESS_START, panel->refresh_under_way);
                panel->progress(panel->progress_context, &p);
            }
        }
    }
}

/* The end of a refresh's wait, however it ended, after `slept_ms` of waiting. */
int end_wait(EpdPanel *panel, int result, uint64_t slept_ms)
{
    if (panel->refresh_under_way >= 0) {
        EpdProgress p = progress_of(EPD_PROGRESS_END, panel->refresh_under_way);
        panel->refresh_under_way = -1;
        p.elapsed_ms = slept_ms > UINT32_MAX ? UINT32_MAX : (uint32_t)slept_ms;
        p.error = result;
        if (panel->progress) {
            panel->progress(panel->progress_context, &p);
        }
    }
    return result;
}

bool halted(const EpdPanel *panel)
{
    return panel->failure != 0 && !epd_failure_is_link(panel->failure);
}

// A bus call's result: 0, or the failure it caused.
int bus_result(EpdPanel *panel, int result)
{
    if (result < 0) {
        epd_panel_fail(panel, EPD_E_BUS, result);
        return panel->failure;
    }
    return 0;
}

int send_step(EpdPanel *panel, const EpdStep &step)
{
    if (step.kind == kStepSend) {
        return epd_panel_command(panel, step.command, step.data, step.count);
    }
    // Each data byte after a pause, for a controller still settling after its reset.
    int result = epd_panel_command(panel, step.command, nullptr, 0);
    for (size_t i = 0; i < step.count && result == 0; i++) {
        epd_panel_pause(panel, kSpacedDataMs);
        result = epd_panel_data(panel, &step.data[i], 1);
    }
    return result;
}

/* Polls with a pause between reads: a refresh keeps busy high for seconds, and a loop
 * without a pause would keep a core busy all that time. The pause starts at a millisecond,
 * so short busy periods end promptly, and doubles up to 10 ms during a long refresh. The
 * limits count the time slept, not a clock reading: the wall clock jumps when the network
 * sets it after boot, which would end the wait at once or never. A wait that is not for a
 * refresh has the short limit: a controller that has not answered a reset in a second is
 * not there, and a minute of waiting would only hide that. */
int wait_while_busy(EpdPanel *panel, uint64_t &slept_ms)
{
    if (panel->failure != 0) {
        return panel->failure;
    }
    const uint32_t limit = panel->refresh_under_way < 0 && panel->busy_timeout_ms > EPD_START_TIMEOUT_MS
                               ? EPD_START_TIMEOUT_MS
                               : panel->busy_timeout_ms;
    uint64_t stop_at_ms = UINT64_MAX;
    uint32_t pause = 1;
    for (;;) {
        const int level = panel->bus.busy(panel->bus.context);
        if (level == 0) {
            return 0;
        }
        if (level < 0) {
            epd_panel_fail(panel, EPD_E_BUSY_READ, level);
            return panel->failure;
        }
        if (panel->stop_requested && stop_at_ms == UINT64_MAX) {
            stop_at_ms = slept_ms + kStopGraceMs;
        }
        if (slept_ms >= stop_at_ms) {
            epd_panel_fail(panel, EPD_E_STOPPED, 0);
            return panel->failure;
        }
        if (slept_ms >= limit) {
            epd_panel_fail(panel, EPD_E_NOT_ANSWERING, 0);
            panel->failed_wait_ms = limit;
            return panel->failure;
        }
        epd_panel_pause(panel, pause);
        slept_ms += pause;
        pause = pause * 2 < kLongestPollPauseMs ? pause * 2 : kLongestPollPauseMs;
    }
}

}  // namespace

void epd_panel_init(EpdPanel *panel, const EpdBus *bus)
{
    memset(panel, 0, sizeof *panel);
    panel->bus = *bus;
    panel->busy_timeout_ms = kDefaultBusyTimeoutMs;
    panel->last_refresh = EPD_NO_REFRESH_YET;
    panel->refresh_under_way = -1;
}

void epd_panel_fail(EpdPanel *panel, int error, int bus_error)
{
    if (panel->failure != 0) {
        return;
    }
    panel->failure = error;
    panel->bus_error = bus_error;
    const char *reason = bus_error != 0 && panel->bus.error_text != nullptr
                             ? panel->bus.error_text(panel->bus.context, bus_error)
                             : nullptr;
    if (reason != nullptr && *reason != '\0') {
        snprintf(panel->failure_text, sizeof panel->failure_text, "%s (%s)", epd_error_text(error), reason);
    } else {
        snprintf(panel->failure_text, sizeof panel->failure_text, "%s", epd_error_text(error));
    }
}

bool epd_failure_is_link(int error)
{
    return error == EPD_E_CHIP || error == EPD_E_LINE || error == EPD_E_SPI ||
           error == EPD_E_BUS || error == EPD_E_CLOSED;
}

/* Once the link has failed nothing more goes out: with the data/command line not driven,
 * bytes would be garbage on a bus another program may be using. Once a wait has failed,
 * the controller is busy or gone: bytes sent to it would be lost or misread, so only the
 * final sleep goes out. */
bool epd_panel_may_send(const EpdPanel *panel)
{
    return panel->failure == 0 || (halted(panel) && panel->sending_final_sleep);
}

int epd_panel_command(EpdPanel *panel, uint8_t command, const uint8_t *parameters,
                      uint32_t count)
{
    if (!epd_panel_may_send(panel)) {
        return panel->failure;
    }
    panel->asleep = false;
    panel->touched = true;
    const int result =
        bus_result(panel, panel->bus.command(panel->bus.context, command, parameters, count));
    if (result == 0) {
        note_command(panel, command, parameters, count);
    }
    return result;
}

int epd_panel_data(EpdPanel *panel, const uint8_t *bytes, uint32_t count)
{
    if (!epd_panel_may_send(panel)) {
        return panel->failure;
    }
    panel->touched = true;
    const int result = bus_result(panel, panel->bus.data(panel->bus.context, bytes, count));
    if (result == 0 && panel->last_command == kDisplayUpdateControl2 && count >= 1) {
        panel->update_option = bytes[0];  // the option sent apart from its command
    }
    return result;
}

int epd_panel_plane(EpdPanel *panel, uint8_t ram, const uint8_t *plane, uint32_t count,
                    uint8_t invert)
{
    int result = epd_panel_command(panel, ram, nullptr, 0);
    if (invert == 0) {
        return result == 0 ? epd_panel_data(panel, plane, count) : result;
    }
    for (uint32_t done = 0; done < count && result == 0;) {
        const uint32_t piece =
            count - done < sizeof panel->scratch ? count - done : (uint32_t)sizeof panel->scratch;
        for (uint32_t i = 0; i < piece; i++) {
            panel->scratch[i] = (uint8_t)(plane[done + i] ^ invert);
        }
        result = epd_panel_data(panel, panel->scratch, piece);
        done += piece;
    }
    return result;
}

void epd_panel_pause(EpdPanel *panel, uint32_t ms)
{
    if (ms > 0) {
        panel->bus.sleep_ms(panel->bus.context, ms);
    }
}

int epd_panel_reset_pulse(EpdPanel *panel)
{
    if (!epd_panel_may_send(panel)) {
        return panel->failure;
    }
    panel->touched = true;
    int result = bus_result(panel, panel->bus.reset(panel->bus.context, 0));
    if (result == 0) {
        epd_panel_pause(panel, kResetPulseMs);
        result = bus_result(panel, panel->bus.reset(panel->bus.context, 1));
    }
    if (result == 0) {
        epd_panel_pause(panel, kResetPulseMs);
        panel->asleep = false;
        panel->registers_set = false;
    }
    return result;
}

int epd_panel_wait(EpdPanel *panel)
{
    uint64_t slept_ms = 0;
    const int result = wait_while_busy(panel, slept_ms);
    return end_wait(panel, result, slept_ms);
}

int epd_panel_run(EpdPanel *panel, const EpdStep *steps, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        if (!epd_panel_may_send(panel)) {
            return panel->failure;  // nor the pauses between bytes that would not go out
        }
        int result = 0;
        switch (steps[i].kind) {
        case kStepSend:
        case kStepSendSpaced: result = send_step(panel, steps[i]); break;
        case kStepWaitBusy: result = epd_panel_wait(panel); break;
        case kStepResetPulse: result = epd_panel_reset_pulse(panel); break;
        }
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

/* After a failed or stopped wait, one attempt: a reset pulse ends whatever the controller
 * is doing (and wakes it), then deep sleep, so the panel is not left driven. */
int epd_panel_deep_sleep(EpdPanel *panel)
{
    static const EpdStep kDeepSleep[] = {cmd(kDeepSleepMode, {kEnterDeepSleep})};
    if (epd_failure_is_link(panel->failure)) {
        return panel->failure;
    }
    if (halted(panel)) {
        if (panel->final_sleep_made) {
            return panel->failure;
        }
        panel->final_sleep_made = true;
        panel->sending_final_sleep = true;
        epd_panel_reset_pulse(panel);
        epd_panel_run(panel, kDeepSleep);
        panel->sending_final_sleep = false;
    } else if (epd_panel_run(panel, kDeepSleep) != 0) {
        return panel->failure;
    }
    panel->asleep = true;
    epd_panel_pause(panel, kAfterDeepSleepMs);
    return panel->failure;
}
