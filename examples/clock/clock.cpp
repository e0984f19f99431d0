// epd_clock: a clock on the panel. The base picture (title, empty frame, caption) goes up
// once with a full refresh; the time then changes inside the frame through partial windows.
//
//   epd_clock [--updates N] [--interval-ms M] [--start hh:mm:ss]
//
// --updates N       how many times the time is shown (default 5)
// --interval-ms M   pause between two updates (default 1000)
// --start hh:mm:ss  count from this time, one second an update, instead of reading the
//                   local time at each update (the same run then always shows the same)
//
// Exit status: 0 done, 1 the panel failed (chip, SPI or a busy wait), 2 bad options.

#include <getopt.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "2in13_epd.h"
#include "board_lgpio.h"
#include "images.h"

namespace {

// ---- Layout ----
//
// A Num cell is one window of height 32 and width 64: its 32 data rows are 32 picture
// columns, its 64 bits a row are 64 picture rows. With X running down, the bits of the
// window's first byte start at picture row 8 * (x_start / 8) - 6, so x_start 32 puts the
// cell on rows 26-89, the only byte-aligned place where 64 rows fit between the frame's
// inner edges (rows 25-90, corners rounded).
//
// Between its corners the frame leaves columns 11-238 clear on those rows: 228 columns,
// and hh:mm:ss is eight cells of 32. The digits' and the colon's ink keeps five blank
// columns on either side of its cell, so neighbouring cells overlap by those five columns
// (a pitch of 27): whichever cell is written later writes white over white there, and a
// cell can be rewritten alone without touching its neighbours' ink. Eight cells then take
// 7 * 27 + 32 = 221 columns, placed at 15-235 so that the ink (columns 20-230) sits
// centred in the frame's clear inside (10-239).
//
// The five-window call starts each window one row early, so a window given y_start c
// lands at columns c - 1 ... c + 30: the y_start of each cell is its first column + 1.
constexpr uint32_t kCellXStart = 32;
constexpr uint32_t kCellHeight = 32;  // picture columns
constexpr uint32_t kCellWidth = 64;   // picture rows
constexpr uint32_t kCellBytes = kCellHeight * kCellWidth / 8;
constexpr uint32_t kFirstColumn = 15;
constexpr uint32_t kPitch = 27;
constexpr int kCells = 8;  // h h : m m : s s
constexpr int kWindowsPerCall = 5;

const uint8_t *cell_image(char c)
{
    if (c == ':') {
        return gImage_numdot;
    }
    return Num + kCellBytes * uint32_t(c - '0');
}

uint32_t cell_y_start(int cell) { return kFirstColumn + kPitch * uint32_t(cell) + 1; }

// Sends the given cells, five windows a partial refresh; a last group of fewer than five
// repeats its last cell, which writes the same bytes again.
void show_cells(const std::string &text, const std::vector<int> &cells)
{
    for (size_t first = 0; first < cells.size(); first += kWindowsPerCall) {
        int group[kWindowsPerCall];
        for (int i = 0; i < kWindowsPerCall; i++) {
            const size_t k = first + size_t(i) < cells.size() ? first + size_t(i) : cells.size() - 1;
            group[i] = cells[k];
        }
        auto y = [&](int i) { return cell_y_start(group[i]); };
        auto data = [&](int i) { return cell_image(text[size_t(group[i])]); };
        EPD_Dis_Part_myself(kCellXStart, y(0), data(0), kCellXStart, y(1), data(1), kCellXStart,
                            y(2), data(2), kCellXStart, y(3), data(3), kCellXStart, y(4), data(4),
                            kCellHeight, kCellWidth);
    }
}

// ---- Time ----

constexpr int kDay = 24 * 60 * 60;

std::string format_time(int seconds_of_day)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds_of_day / 3600,
                  seconds_of_day / 60 % 60, seconds_of_day % 60);
    return text;
}

int local_seconds_of_day()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

// ---- Options ----

struct Options {
    long updates = 5;
    long interval_ms = 1000;
    int start = -1;  // seconds of the day, or -1 for the local time
};

const char kUsage[] =
    "usage: epd_clock [--updates N] [--interval-ms M] [--start hh:mm:ss]\n"
    "Shows the time as hh:mm:ss on the panel: the base picture with one full refresh, then\n"
    "only the digits that changed through partial refresh.\n"
    "      --updates N       how many times the time is shown, 1 or more (default 5)\n"
    "      --interval-ms M   pause between two updates in milliseconds (default 1000)\n"
    "      --start hh:mm:ss  count from this time, one second an update, instead of the\n"
    "                        local time\n"
    "  -h, --help            this text\n"
    "Exit status: 0 done, 1 the panel failed, 2 a usage error.\n";

bool parse_count(const char *text, long min, long max, long *out)
{
    if (text[0] < '0' || text[0] > '9') {  // no sign, no blanks
        return false;
    }
    char *end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (*end != '\0' || errno != 0 || v < min || v > max) {
        return false;
    }
    *out = v;
    return true;
}

bool parse_time(const std::string &text, int *out)
{
    auto two = [&](size_t at, int max, int *v) {
        if (text[at] < '0' || text[at] > '9' || text[at + 1] < '0' || text[at + 1] > '9') {
            return false;
        }
        *v = (text[at] - '0') * 10 + (text[at + 1] - '0');
        return *v <= max;
    };
    int h, m, s;
    if (text.size() != 8 || text[2] != ':' || text[5] != ':' || !two(0, 23, &h) ||
        !two(3, 59, &m) || !two(6, 59, &s)) {
        return false;
    }
    *out = h * 3600 + m * 60 + s;
    return true;
}

// Reads the options into `o`. On a usage error returns false with what was wrong in
// `error`; --help sets `help`.
bool parse_options(int argc, char **argv, Options *o, bool *help, std::string *error)
{
    enum { kUpdates = 1, kInterval, kStart };
    static const option options[] = {
        {"updates", required_argument, nullptr, kUpdates},
        {"interval-ms", required_argument, nullptr, kInterval},
        {"start", required_argument, nullptr, kStart},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;  // our own one-line messages
    int code;
    while ((code = getopt_long(argc, argv, ":h", options, nullptr)) != -1) {
        switch (code) {
        case kUpdates:
            if (!parse_count(optarg, 1, 1000000, &o->updates)) {
                *error = std::string("--updates takes a whole number from 1 to 1000000, not '") + optarg + "'";
                return false;
            }
            break;
        case kInterval:
            if (!parse_count(optarg, 0, 24L * 3600 * 1000, &o->interval_ms)) {
                *error = std::string("--interval-ms takes a whole number from 0 to 86400000, not '") + optarg + "'";
                return false;
            }
            break;
        case kStart:
            if (!parse_time(optarg, &o->start)) {
                *error = std::string("--start takes a time hh:mm:ss, not '") + optarg + "'";
                return false;
            }
            break;
        case 'h': *help = true; return true;
        case ':': *error = std::string(argv[optind - 1]) + " needs a value"; return false;
        default: *error = std::string("unknown option ") + argv[optind - 1]; return false;
        }
    }
    if (optind < argc) {
        *error = std::string("unexpected argument '") + argv[optind] + "'";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    Options options;
    bool help = false;
    std::string error;
    if (!parse_options(argc, argv, &options, &help, &error)) {
        std::fprintf(stderr, "epd_clock: %s (see epd_clock --help)\n", error.c_str());
        return 2;
    }
    if (help) {
        std::fputs(kUsage, stdout);
        return 0;
    }

    EPD_GPIO_Init();
    EPD_HW_Init();
    EPD_SetRAMValue_BaseMap(gImage_basemap0, gImage_basemap1);

    std::string shown;  // what the cells show now; empty before the first update
    for (long update = 0; update < options.updates && !EPD_Failed(); update++) {
        if (update > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(options.interval_ms));
        }
        const int now = options.start >= 0 ? int((options.start + update) % kDay)
                                           : local_seconds_of_day();
        const std::string text = format_time(now);
        // Only cells whose character changed are sent: usually one or two, so one partial
        // refresh an update; the first update sends all eight, colons included.
        std::vector<int> changed;
        for (int cell = 0; cell < kCells; cell++) {
            if (shown.empty() || shown[size_t(cell)] != text[size_t(cell)]) {
                changed.push_back(cell);
            }
        }
        if (!changed.empty()) {
            show_cells(text, changed);
        }
        shown = text;
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
    }

    EPD_DeepSleep();
    Gpio_unexport();
    return EPD_Failed() ? 1 : 0;
}
