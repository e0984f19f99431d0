// Panels as objects: opened over a bus, shown canvases, cleared, put to sleep, closed.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "epd_canvas_layout.h"
#include "epd_panel_sequences.h"
#include "epd_sized.h"

using namespace epd_sequences;

namespace {

// The sizes of the callers' structs in their first version (1.0): smaller ones are refused.
constexpr size_t kFirstBusSize = EPD_SIZE_THROUGH(EpdBus, release);
constexpr size_t kFirstWiringSize = EPD_SIZE_THROUGH(EpdWiring, busy_line);
constexpr size_t kFirstPolicySize = EPD_SIZE_THROUGH(EpdRefreshPolicy, least_gap_seconds);

// Shows canvases on a panel through an EpdBus, either as a full refresh that loads both RAMs or as
// a partial one that sends a single rectangle. The EpdPanel remembers the picture on the glass
// (shown_bw), whether the red RAM holds that same picture (previous_in_step), and the count and
// time that the refresh policy is judged by. show_whole and show_window record a new picture once
// its writes have succeeded. A panel is opened first, then shown canvases or cleared, and at the
// end given to epd_panel_free, which closes it if that has not been done.
constexpr uint8_t kAsIs = 0x00;
constexpr uint8_t kComplemented = 0xFF;  // the red RAM takes 1 = red, the planes 0 = red

// A call on a closed panel, or on one that failed: its error, and nothing is sent. A panel
// whose open failed was never anything but that failure.
int unusable(const EpdPanel *panel)
{
    if (panel == nullptr) {
        return EPD_E_ARGUMENT;
    }
    if (panel->open_failed) {
        return panel->failure;
    }
    return panel->closed ? EPD_E_CLOSED : panel->failure;
}

bool bus_complete(const EpdBus *bus)
{
    return bus != nullptr && bus->command != nullptr && bus->data != nullptr &&
           bus->reset != nullptr && bus->busy != nullptr && bus->sleep_ms != nullptr;
}

EpdPanel *new_panel(const EpdBus *bus)
{
    EpdPanel *panel = static_cast<EpdPanel *>(calloc(1, sizeof(EpdPanel)));
    if (panel != nullptr) {
        epd_panel_init(panel, bus);
        panel->allocated = true;
    }
    return panel;
}

// What could not be opened, in a line: the chip, line or device, and lgpio's reason (the
// error's own text says what to check).
void say_why_not_opened(EpdPanel *panel, int error, const EpdLinkFailure &why, const EpdWiring &wiring)
{
    const char *reason = panel->bus.error_text(panel->bus.context, why.code);
    char *text = panel->failure_text;
    const size_t size = sizeof panel->failure_text;
    switch (error) {
    case EPD_E_CHIP:
        if (why.chip < 0) {
            snprintf(text, size, "no GPIO chip is a Pi header's, and gpiochip0 could not be opened (%s)", reason);
        } else {
            snprintf(text, size, "gpiochip%d could not be opened (%s)", why.chip, reason);
        }
        break;
    case EPD_E_LINE: snprintf(text, size, "GPIO %d could not be claimed (%s)", why.line, reason); break;
    default:
        snprintf(text, size, "/dev/spidev%d.%d could not be opened (%s)", wiring.spi_device, wiring.spi_channel, reason);
        break;
    }
}

bool shows_the_panel(const EpdCanvasLayout &layout)
{
    // The pitch is checked as well as the size, because show_whole sends and copies each plane as
    // one run of kPanelPlaneBytes.
    return layout.columns == 122 && layout.rows == kPanelRows && layout.pitch == kPanelRowBytes;
}

bool full_kind(EpdRefresh refresh)
{
    return refresh == EPD_FULL || refresh == EPD_FAST || refresh == EPD_BASE;
}

uint64_t now_ms(const EpdPanel *panel)
{
    // A bus may come without a clock, and time then stands at 0. Policies that set a gap or a
    // number of minutes need a bus with one.
    return panel->bus.now_ms != nullptr ? panel->bus.now_ms(panel->bus.context) : 0;
}

// A full refresh now would come sooner than the policy's least gap after the last one.
bool too_soon(const EpdPanel *panel)
{
    const uint64_t gap_ms = (uint64_t)panel->policy.least_gap_seconds * 1000u;
    // The first picture is never held back, since shown is still false. With a gap of 180 seconds,
    // a refresh 179999 ms after the last is too soon and one at 180000 ms is allowed.
    return panel->shown && gap_ms > 0 && now_ms(panel) - panel->last_full_ms < gap_ms;
}

// The policy asks for a full refresh in place of the next partial one.
bool full_due(const EpdPanel *panel)
{
    const EpdRefreshPolicy &p = panel->policy;
    // With full_after_partials at 5, five partial refreshes go through and the sixth request
    // becomes a full one. Zero switches the rule off, as it does for the minutes.
    const bool by_count = p.full_after_partials > 0 && panel->partials_since_full >= p.full_after_partials;
    const bool by_time = p.full_after_minutes > 0 &&
                         now_ms(panel) - panel->last_full_ms >= (uint64_t)p.full_after_minutes * 60000u;
    // A full refresh that is due but too soon is put off, and the partial one goes ahead instead.
    return (by_count || by_time) && !too_soon(panel);
}

int choose(EpdPanel *panel, EpdRefresh refresh)
{
    switch (refresh) {
    case EPD_FAST: return epd_panel_run(panel, kChooseFast);
    case EPD_BASE: return epd_panel_run(panel, kChooseBase);
    default: return epd_panel_run(panel, kChooseFull);
    }
}

// Both RAMs from the canvas, one activation: a refresh of all three colours.
int show_whole(EpdPanel *panel, const EpdCanvasLayout &layout, EpdRefresh refresh)
{
    int result = epd_panel_run(panel, kSetUp);
    if (result == 0) result = epd_panel_run(panel, kWholeWindow);
    if (result == 0) result = choose(panel, refresh);
    if (result == 0) result = epd_panel_plane(panel, kWriteRamBlackWhite, layout.bw, kPanelPlaneBytes, kAsIs);
    if (result == 0) result = epd_panel_plane(panel, kWriteRamRed, layout.red, kPanelPlaneBytes, kComplemented);
    if (result == 0) result = epd_panel_run(panel, kActivate);
    if (result != 0) {
        return result;
    }
    if (layout.bw != panel->shown_bw) {
        memcpy(panel->shown_bw, layout.bw, kPanelPlaneBytes);
    }
    memcpy(panel->shown_red, layout.red, kPanelPlaneBytes);
    panel->previous_in_step = false;
    if (refresh == EPD_BASE) {
        // The shown picture becomes the one partial refreshes compare against.
        result = epd_panel_run(panel, kWholeWindow);
        if (result == 0) result = epd_panel_plane(panel, kWriteRamRed, layout.bw, kPanelPlaneBytes, kAsIs);
        if (result != 0) {
            return result;
        }
        panel->previous_in_step = true;
    }
    panel->shown = true;
    panel->registers_set = true;
    panel->partials_since_full = 0;
    panel->last_full_ms = now_ms(panel);
    panel->last_refresh = refresh;
    return 0;
}

// The window's rows of a plane, gathered into blocks, after a RAM write command.
int send_window_rows(EpdPanel *panel, uint8_t ram, const uint8_t *plane, uint32_t pitch,
                     uint32_t first_byte, uint32_t bytes, uint32_t row0, uint32_t row1)
{
    int result = epd_panel_command(panel, ram, nullptr, 0);
    uint32_t held = 0;
    for (uint32_t row = row0; row <= row1 && result == 0; row++) {
        // Sends what is held before a row that would not fit, so a row is never split. One row
        // must fit in scratch.
        if (held + bytes > sizeof panel->scratch) {
            result = epd_panel_data(panel, panel->scratch, held);
            held = 0;
        }
        // With a pitch of 16 and first_byte 3, row 10 is copied from byte 163 of the plane.
        memcpy(panel->scratch + held, plane + row * pitch + first_byte, bytes);
        held += bytes;
    }
    return result == 0 ? epd_panel_data(panel, panel->scratch, held) : result;
}

int set_window(EpdPanel *panel, uint32_t x0, uint32_t x1, uint32_t row0, uint32_t row1)
{
    // X is counted in bytes of eight pixels, Y in rows sent low byte first: row 249 goes out as
    // 0xF9, 0x00. The counters are set to the window's first corner, where writing begins.
    const EpdStep steps[] = {
        cmd(kRamXWindow, {(uint8_t)x0, (uint8_t)x1}),
        cmd(kRamYWindow, {low_byte(row0), high_byte(row0), low_byte(row1), high_byte(row1)}),
        cmd(kRamXCounter, {(uint8_t)x0}),
        cmd(kRamYCounter, {low_byte(row0), high_byte(row0)}),
    };
    return epd_panel_run(panel, steps);
}

// A box of the canvas as the RAM window it lands in: whole bytes across, rows down.
struct RamWindow {
    uint32_t x0, x1;  // bytes
    uint32_t row0, row1;
};

// The box on the canvas, cut to it; false when nothing of it is left.
bool clip_box(const EpdCanvasLayout &layout, const EpdRect *box, int32_t *x0, int32_t *y0,
              int32_t *x1, int32_t *y1)
{
    if (box == nullptr) {
        *x0 = 0;
        *y0 = 0;
        *x1 = layout.width - 1;
        *y1 = layout.height - 1;
        return true;
    }
    if (box->width <= 0 || box->height <= 0) {
        return false;
    }
    // Worked out in 64 bits, since x plus width can pass the int32_t range. A box at x -10 with
    // width 30 ends at 19 and is cut to 0 through 19.
    const int64_t right = (int64_t)box->x + box->width - 1;
    const int64_t bottom = (int64_t)box->y + box->height - 1;
    *x0 = box->x < 0 ? 0 : box->x;
    *y0 = box->y < 0 ? 0 : box->y;
    *x1 = right >= layout.width ? layout.width - 1 : (int32_t)right;
    *y1 = bottom >= layout.height ? layout.height - 1 : (int32_t)bottom;
    // A box wholly off the canvas ends up with its ends crossed: at x 130 on a width of 122, x0 is
    // 130 and x1 is 121.
    return *x0 <= *x1 && *y0 <= *y1;
}

// The RAM window of a box (NULL: the whole canvas); false when nothing of it is on the canvas.
bool window_of(const EpdCanvasLayout &layout, const EpdRect *box, RamWindow *window)
{
    int32_t x0, y0, x1, y1;
    if (!clip_box(layout, box, &x0, &y0, &x1, &y1)) {
        return false;
    }
    uint32_t column0, column1;
    epd_canvas_plane_box(&layout, x0, y0, x1, y1, &column0, &column1, &window->row0, &window->row1);
    window->x0 = column0 / 8;
    window->x1 = column1 / 8;
    return true;
}

// The boxes of one partial refresh: a single box (or the whole canvas), or a caller's list.
struct Boxes {
    const EpdRect *first;
    uint32_t count;
    bool whole;  // no box given: the whole canvas
};

bool all_on_canvas(const EpdCanvasLayout &layout, const Boxes &boxes)
{
    RamWindow window;
    for (uint32_t i = 0; i < boxes.count; i++) {
        if (!window_of(layout, boxes.whole ? nullptr : &boxes.first[i], &window)) {
            return false;
        }
    }
    return true;
}

// The rows of each box's window from a plane into `ram`, each after its window is set.
int send_windows(EpdPanel *panel, uint8_t ram, const EpdCanvasLayout &layout, const Boxes &boxes)
{
    int result = 0;
    RamWindow w;
    for (uint32_t i = 0; i < boxes.count && result == 0; i++) {
        window_of(layout, boxes.whole ? nullptr : &boxes.first[i], &w);
        result = set_window(panel, w.x0, w.x1, w.row0, w.row1);
        if (result == 0) {
            result = send_window_rows(panel, ram, layout.bw, layout.pitch, w.x0, w.x1 - w.x0 + 1, w.row0, w.row1);
        }
    }
    return result;
}

void note_shown(EpdPanel *panel, const EpdCanvasLayout &layout, const Boxes &boxes)
{
    RamWindow w;
    for (uint32_t i = 0; i < boxes.count; i++) {
        window_of(layout, boxes.whole ? nullptr : &boxes.first[i], &w);
        for (uint32_t row = w.row0; row <= w.row1; row++) {
            memcpy(panel->shown_bw + row * kPanelRowBytes + w.x0, layout.bw + row * layout.pitch + w.x0, w.x1 - w.x0 + 1);
        }
    }
}

// Whether the canvas's red in the boxes differs from the red the glass shows: a partial
// refresh can neither draw red nor clear it, so there the glass will not be the canvas.
bool red_differs(const EpdPanel *panel, const EpdCanvasLayout &layout, const Boxes &boxes)
{
    constexpr uint8_t kLastByteColumns = uint8_t(0xFF00u >> (122 - 8 * (kPanelRowBytes - 1)));  // 120, 121
    RamWindow w;
    for (uint32_t i = 0; i < boxes.count; i++) {
        window_of(layout, boxes.whole ? nullptr : &boxes.first[i], &w);
        for (uint32_t row = w.row0; row <= w.row1; row++) {
            for (uint32_t x = w.x0; x <= w.x1; x++) {
                const uint8_t used = x == kPanelRowBytes - 1 ? kLastByteColumns : 0xFF;
                if (((layout.red[row * layout.pitch + x] ^ panel->shown_red[row * kPanelRowBytes + x]) & used) != 0) {
                    return true;
                }
            }
        }
    }
    return false;
}

// Black and white of each box's window, then one partial refresh of them all; then the red
// RAM, which the controller compares against, gets the same windows.
int show_windows(EpdPanel *panel, const EpdCanvasLayout &layout, const Boxes &boxes)
{
    int result = 0;
    if (panel->asleep || !panel->registers_set) {
        result = epd_panel_run(panel, kSetUp);
        panel->registers_set = result == 0;
    }
    if (result == 0 && !panel->previous_in_step) {
        // After a full refresh the red RAM holds red: put the shown picture there first.
        result = epd_panel_run(panel, kWholeWindow);
        if (result == 0) result = epd_panel_plane(panel, kWriteRamRed, panel->shown_bw, kPanelPlaneBytes, kAsIs);
        panel->previous_in_step = result == 0;
    }
    if (result == 0) result = epd_panel_run(panel, kChoosePartial);
    if (result == 0) result = send_windows(panel, kWriteRamBlackWhite, layout, boxes);
    if (result == 0) result = epd_panel_run(panel, kActivate);
    if (result == 0) result = send_windows(panel, kWriteRamRed, layout, boxes);
    if (result != 0) {
        return result;
    }
    note_shown(panel, layout, boxes);
    if (red_differs(panel, layout, boxes)) {
        panel->notes |= EPD_NOTE_RED_WAITS;
    }
    panel->partials_since_full++;
    panel->last_refresh = EPD_PARTIAL;
    return 0;
}

int show_partial(EpdPanel *panel, const EpdCanvasLayout &layout, const Boxes &boxes)
{
    if (!all_on_canvas(layout, boxes)) {
        return EPD_E_OUTSIDE;
    }
    if (boxes.count == 0) {
        return EPD_OK;
    }
    if (!panel->shown || full_due(panel)) {
        return too_soon(panel) ? EPD_E_TOO_SOON : show_whole(panel, layout, EPD_FULL);
    }
    return show_windows(panel, layout, boxes);
}

// The panel open and the canvas one of the panel's size, or why not.
int check_show(const EpdPanel *panel, const EpdCanvas *canvas, EpdCanvasLayout *layout)
{
    const int refused = unusable(panel);
    if (refused != 0) {
        return refused;
    }
    if (!epd_canvas_layout(canvas, layout)) {
        return EPD_E_ARGUMENT;
    }
    return shows_the_panel(*layout) ? EPD_OK : EPD_E_CANVAS_SIZE;
}

}  // namespace

int epd_panel_open_bus(const EpdBus *given, EpdPanel **panel)
{
    if (panel == nullptr) {
        return EPD_E_ARGUMENT;
    }
    *panel = nullptr;
    EpdBus taken;
    epd_bus_init(&taken);
    if (given == nullptr || !epd_take_sized(taken, *given, kFirstBusSize)) {
        return EPD_E_ARGUMENT;
    }
    const EpdBus *bus = &taken;
    if (!bus_complete(bus)) {
        return EPD_E_ARGUMENT;
    }
    *panel = new_panel(bus);
    return *panel != nullptr ? EPD_OK : EPD_E_NO_MEMORY;
}

int epd_panel_open(const EpdWiring *wiring, EpdPanel **panel)
{
    if (panel == nullptr) {
        return EPD_E_ARGUMENT;
    }
    *panel = nullptr;
    EpdWiring wired;
    epd_wiring_default(&wired);
    if (wiring != nullptr && !epd_take_sized(wired, *wiring, kFirstWiringSize)) {
        return EPD_E_ARGUMENT;
    }
    EpdLgpioLink *link = static_cast<EpdLgpioLink *>(calloc(1, sizeof(EpdLgpioLink)));
    if (link == nullptr) {
        return EPD_E_NO_MEMORY;
    }
    EpdLinkFailure why;
    const int opened = epd_lgpio_link_open(link, &wired, &why);
    EpdBus bus;
    epd_bus_lgpio_blocks(link, &bus);
    EpdPanel *made = new_panel(&bus);
    if (made == nullptr) {
        if (opened == EPD_OK) {
            bus.release(link);
        }
        free(link);
        return EPD_E_NO_MEMORY;
    }
    made->own_link = link;
    *panel = made;
    if (opened != EPD_OK) {
        // Kept, so the caller can ask why; what was opened is released already.
        epd_panel_fail(made, opened, why.code);
        say_why_not_opened(made, opened, why, wired);
        made->open_failed = true;
        made->closed = true;
    }
    return opened;
}

int epd_panel_close(EpdPanel *panel)
{
    if (panel == nullptr) {
        return EPD_E_ARGUMENT;
    }
    if (panel->closed) {
        return unusable(panel);
    }
    // A panel nothing was sent to is left as it was, asleep or not.
    if (!panel->asleep && panel->touched) {
        epd_panel_deep_sleep(panel);
    }
    if (panel->bus.release != nullptr) {
        panel->bus.release(panel->bus.context);
    }
    panel->closed = true;
    return panel->failure;
}

void epd_panel_free(EpdPanel *panel)
{
    if (panel == nullptr) {
        return;
    }
    if (!panel->closed) {
        epd_panel_close(panel);
    }
    // Freed after the close, because release works on this link through the bus's context. For a
    // null link free does nothing.
    free(panel->own_link);
    if (panel->allocated) {
        free(panel);
    }
}

int epd_panel_show(EpdPanel *panel, const EpdCanvas *canvas, EpdRefresh refresh,
                   const EpdRect *box)
{
    EpdCanvasLayout layout;
    const int refused = check_show(panel, canvas, &layout);
    if (refused != 0) {
        return refused;
    }
    if (refresh < EPD_FULL || refresh > EPD_BASE) {
        return EPD_E_RANGE;
    }
    if (refresh == EPD_PARTIAL) {
        return show_partial(panel, layout, Boxes{box, 1, box == nullptr});
    }
    if (full_kind(refresh) && too_soon(panel)) {
        return EPD_E_TOO_SOON;
    }
    return show_whole(panel, layout, refresh);
}

int epd_panel_show_boxes(EpdPanel *panel, const EpdCanvas *canvas, const EpdRect *boxes,
                         uint32_t count)
{
    EpdCanvasLayout layout;
    const int refused = check_show(panel, canvas, &layout);
    if (refused != 0) {
        return refused;
    }
    if (boxes == nullptr && count > 0) {
        return EPD_E_ARGUMENT;
    }
    return show_partial(panel, layout, Boxes{boxes, count, false});
}

int epd_panel_clear(EpdPanel *panel)
{
    const int refused = unusable(panel);
    if (refused != 0) {
        return refused;
    }
    if (too_soon(panel)) {
        return EPD_E_TOO_SOON;
    }
    // The planes' white is all ones; the panel's copy of the glass is both planes here, and
    // becomes white whether or not the refresh ends well (after a failure it is not read).
    memset(panel->shown_bw, 0xFF, sizeof panel->shown_bw);
    const EpdCanvasLayout layout = {panel->shown_bw, panel->shown_bw, 122, kPanelRows, kPanelRowBytes, 0, 0, 122, kPanelRows};
    return show_whole(panel, layout, EPD_FULL);
}

int epd_panel_sleep(EpdPanel *panel)
{
    if (panel == nullptr) {
        return EPD_E_ARGUMENT;
    }
    if (panel->closed) {
        return unusable(panel);
    }
    return epd_panel_deep_sleep(panel);  // after a failure: the one last attempt
}

int epd_panel_set_busy_timeout(EpdPanel *panel, uint32_t ms)
{
    const int refused = unusable(panel);
    if (refused != 0) {
        return refused;
    }
    panel->busy_timeout_ms = ms;
    return EPD_OK;
}

uint32_t epd_panel_failed_wait_ms(const EpdPanel *panel)
{
    return panel != nullptr ? panel->failed_wait_ms : 0;
}

int epd_panel_set_progress(EpdPanel *panel, EpdProgressFn fn, void *context)
{
    const int refused = unusable(panel);
    if (refused != 0) {
        return refused;
    }
    panel->progress = fn;
    panel->progress_context = fn != nullptr ? context : nullptr;
    return EPD_OK;
}

int epd_panel_set_policy(EpdPanel *panel, const EpdRefreshPolicy *policy)
{
    const int refused = unusable(panel);
    if (refused != 0) {
        return refused;
    }
    if (policy == nullptr) {
        return EPD_E_ARGUMENT;
    }
    EpdRefreshPolicy chosen;
    epd_refresh_policy_default(&chosen);
    if (!epd_take_sized(chosen, *policy, kFirstPolicySize)) {
        return EPD_E_ARGUMENT;
    }
    panel->policy = chosen;
    return EPD_OK;
}

int epd_panel_last_refresh(const EpdPanel *panel)
{
    if (panel == nullptr) {
        return EPD_E_ARGUMENT;
    }
    if (panel->closed) {
        return unusable(panel);
    }
    return panel->last_refresh;
}

uint32_t epd_panel_notes(const EpdPanel *panel)
{
    return panel != nullptr ? panel->notes : 0;
}

int epd_panel_error(const EpdPanel *panel)
{
    if (panel == nullptr) {
        return EPD_E_ARGUMENT;
    }
    // A failure takes precedence over being closed, so the cause can still be read after
    // epd_panel_close.
    return panel->failure != 0 ? panel->failure : (panel->closed ? EPD_E_CLOSED : 0);
}

const char *epd_panel_error_text(const EpdPanel *panel)
{
    const int error = epd_panel_error(panel);
    if (error == 0) {
        return "";
    }
    return panel != nullptr && panel->failure != 0 ? panel->failure_text : epd_error_text(error);
}

int epd_panel_bus_error(const EpdPanel *panel)
{
    return panel == nullptr ? 0 : panel->bus_error;
}

const char *epd_panel_bus_error_text(const EpdPanel *panel)
{
    if (panel == nullptr || panel->bus_error == 0 || panel->bus.error_text == nullptr) {
        // Gives an empty text rather than null, so the result can be printed without a test.
        return "";
    }
    return panel->bus.error_text(panel->bus.context, panel->bus_error);
}

void epd_panel_request_stop(EpdPanel *panel)
{
    if (panel != nullptr) {
        // Just sets a flag: nothing is sent and the call does not wait for the panel.
        panel->stop_requested = 1;
    }
}
