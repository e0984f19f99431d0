// A whole day of the clock in this process, on the emulator's virtual clock and the board
// layer's own time and sleeps: every frame is checked against the time it should show as
// the clock prints it, and the heap must not grow from the first hour to the last. The
// emulator keeps no events and writes no pictures, as for a program run from the
// environment, so nothing in it grows with the run either.
#include <gtest/gtest.h>

#include <stdio.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "clock_loop.h"
#include "epd_commands.h"
#include "epd_sim.h"
#include "support/clock_view.h"
#include "support/heap.h"
#include "support/panel_fixture.h"
#include "support/program_frames.h"
#include "support/scratch.h"

namespace {

using epd_sim::Colour;

// The cells lie on picture rows 26-89, which are RAM columns 95 down to 32: X bytes 4-11.
constexpr int kCellFirstXByte = 4, kCellXBytes = 8;
// Eight cells, each 27 columns on from the last.
constexpr int kCellsColumns = 7 * 27 + kClockCellColumns;

// One cell's character as RAM 0x24 holds it (8 bytes for each of its 32 columns, which are
// RAM rows) and as the glass shows it, worked out once from the assets.
struct Cell {
    uint8_t ram[kClockCellColumns][kCellXBytes];
    Colour glass[kClockCellColumns][kClockCellRows];
};

Cell cell_of(char c)
{
    Cell cell;
    std::memset(cell.ram, 0xFF, sizeof cell.ram);
    for (int cx = 0; cx < kClockCellColumns; cx++) {
        for (int cy = 0; cy < kClockCellRows; cy++) {
            const bool ink = picture_ink(clock_cell_bitmap(c), 8, cx, cy);
            cell.glass[cx][cy] = ink ? Colour::Black : Colour::White;
            if (ink) {
                const int column = 121 - (kClockCellTop + cy);
                cell.ram[cx][column / 8 - kCellFirstXByte] &= uint8_t(~(0x80 >> (column % 8)));
            }
        }
    }
    return cell;
}

// What a day's run is checked against, and what it found. The clock prints each time once
// its refresh is done; the printed line is the hook where the frame is checked.
struct DayCheck {
    bool minutes = false;
    long start = 0;            // seconds of the day of the first update
    long full_view_every = 1;  // updates between two checks of the whole picture
    Cell cells[11];            // '0'-'9', ':'
    char line[16] = {};
    size_t line_length = 0;
    char previous[16] = {};  // the time on the panel before this update
    long updates = 0;
    long faults = 0;
    std::string first_fault;
    size_t heap_after_first_hour = 0;
    size_t heap_after_last_hour = 0;
    long hour_updates = 0;  // updates in an hour
    long day_updates = 0;
};

DayCheck day;

const Cell &cell_for(char c) { return day.cells[c == ':' ? 10 : c - '0']; }

void fault(const std::string &what)
{
    if (day.faults++ == 0) {
        day.first_fault = "update " + std::to_string(day.updates) + ": " + what;
    }
}

std::string expected_text()
{
    const long s = (day.start + (day.updates - 1) * (day.minutes ? 60 : 1)) % 86400;
    char text[16];
    if (day.minutes) {
        std::snprintf(text, sizeof text, "%02ld:%02ld", s / 3600, s / 60 % 60);
    } else {
        std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    }
    return text;
}

// RAM 0x24 over all the cells: every character composed from its own bitmap, nothing else.
bool cells_in_ram_show(const char *text)
{
    const int cells = int(std::strlen(text));
    const int first = clock_cell_left(text, 0);
    const int columns = clock_cell_left(text, cells - 1) + kClockCellColumns - first;
    uint8_t expected[kCellsColumns][kCellXBytes];
    std::memset(expected, 0xFF, sizeof expected);
    for (int cell = 0; cell < cells; cell++) {
        const Cell &shape = cell_for(text[cell]);
        const int left = clock_cell_left(text, cell) - first;
        for (int cx = 0; cx < kClockCellColumns; cx++) {
            for (int b = 0; b < kCellXBytes; b++) {
                expected[left + cx][b] &= shape.ram[cx][b];
            }
        }
    }
    for (int x = 0; x < columns; x++) {
        for (int b = 0; b < kCellXBytes; b++) {
            if (epd_sim::ram_byte(kWriteRamBlackWhite, kCellFirstXByte + b, first + x) != expected[x][b]) {
                return false;
            }
        }
    }
    return true;
}

// The glass over the cells whose character changed.
bool changed_cells_show(const char *text)
{
    for (int cell = 0; text[cell] != '\0'; cell++) {
        if (day.previous[cell] == text[cell]) {
            continue;
        }
        const Cell &shape = cell_for(text[cell]);
        const int left = clock_cell_left(text, cell);
        for (int cx = 0; cx < kClockCellColumns; cx++) {
            for (int cy = 0; cy < kClockCellRows; cy++) {
                if (epd_sim::landscape(left + cx, kClockCellTop + cy) != shape.glass[cx][cy]) {
                    return false;
                }
            }
        }
    }
    return true;
}

std::string whole_view_differences(const char *text)
{
    std::vector<Colour> pixels(250 * 122);
    for (int y = 0; y < 122; y++) {
        for (int x = 0; x < 250; x++) {
            pixels[size_t(y * 250 + x)] = epd_sim::landscape(x, y);
        }
    }
    return differences(pixels, clock_view(text));
}

void check_update(const char *text)
{
    day.updates++;
    // The heap is read before this check's own allocations.
    if (day.updates == day.hour_updates) {
        day.heap_after_first_hour = heap_in_use();
    }
    if (day.updates == day.day_updates) {
        day.heap_after_last_hour = heap_in_use();
    }
    const std::string want = expected_text();
    if (want != text) {
        fault(std::string("shows ") + text + ", not " + want);
    } else if (epd_sim::redraw_count() != day.updates) {
        fault("redraw " + std::to_string(epd_sim::redraw_count()) + ": one refresh an update");
    } else if (!cells_in_ram_show(text)) {
        fault(std::string("RAM over the cells does not hold ") + text);
    } else if (!changed_cells_show(text)) {
        fault(std::string("the changed cells do not show ") + text);
    } else if (day.updates % day.full_view_every == 0 || day.updates == day.day_updates) {
        const std::string differences = whole_view_differences(text);
        if (!differences.empty()) {
            fault(std::string("the picture is not ") + text + ": " + differences);
        }
    }
    std::snprintf(day.previous, sizeof day.previous, "%s", text);
}

// What the clock writes to its output, split into lines.
ssize_t write_lines(void *, const char *data, size_t size)
{
    for (size_t i = 0; i < size; i++) {
        if (data[i] == '\n') {
            day.line[day.line_length] = '\0';
            check_update(day.line);
            day.line_length = 0;
        } else if (day.line_length + 1 < sizeof day.line) {
            day.line[day.line_length++] = data[i];
        }
    }
    return ssize_t(size);
}

int never_stop() { return 0; }

TEST(ClockDay, EveryFrameOfAWholeDayShowsItsTimeAndMemoryStaysFlat)
{
    struct Case {
        const char *name;
        bool minutes;
        uint32_t full_every;
        long updates_an_hour;
        long full_view_every;
    };
    const Case cases[] = {
        {"hh:mm:ss every second", false, 180, 3600, 3600},
        {"hh:mm every minute", true, 60, 60, 1},
    };
    // A zone without summer time, so that the day has no hour twice or missing.
    const char *saved_tz = std::getenv("TZ");
    const std::string tz_before = saved_tz ? saved_tz : "";
    setenv("TZ", "UTC", 1);
    tzset();
    const Pi4Cpuinfo cpuinfo;

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        day = DayCheck{};
        day.minutes = c.minutes;
        day.full_view_every = c.full_view_every;
        day.hour_updates = c.updates_an_hour;
        day.day_updates = 24 * c.updates_an_hour;
        for (int i = 0; i < 11; i++) {
            day.cells[i] = cell_of(i == 10 ? ':' : char('0' + i));
        }
        epd_sim::Config config;  // the virtual clock
        config.keep_events = false;
        epd_sim::reset(config);

        cookie_io_functions_t io = {};
        io.write = write_lines;
        FILE *out = fopencookie(nullptr, "w", io);
        ASSERT_NE(out, nullptr);
        const ClockOptions options = {day.day_updates, c.minutes, c.full_every, day.start, nullptr, 0, false};
        OutputCapture driver_lines(1);
        const int status = clock_run(&options, clock_board_time(), never_stop, out);
        driver_lines.take();
        std::fclose(out);

        EXPECT_EQ(status, 0);
        EXPECT_EQ(day.updates, day.day_updates);
        EXPECT_EQ(day.faults, 0) << day.first_fault;
        EXPECT_STREQ(day.previous, c.minutes ? "23:59" : "23:59:59");
        EXPECT_EQ(epd_sim::findings(), std::vector<std::string>{});
        EXPECT_TRUE(epd_sim::asleep());
        EXPECT_TRUE(epd_sim::events().empty());
        EXPECT_EQ(epd_sim::frame_count(), 0u);
        EXPECT_GT(day.heap_after_first_hour, 0u);
        EXPECT_LE(day.heap_after_last_hour, day.heap_after_first_hour)
            << "the heap grew by " << day.heap_after_last_hour - day.heap_after_first_hour
            << " bytes from the first hour to the last";
        // The day took a day on the emulator's clock, and no more than a few seconds of it
        // went into refreshes and waits between updates.
        const double hours = double(epd_sim::clock_ns()) / 3.6e12;
        EXPECT_GE(hours, 23.0);
        EXPECT_LE(hours, 24.1);
    }

    if (saved_tz) {
        setenv("TZ", tz_before.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

}  // namespace
