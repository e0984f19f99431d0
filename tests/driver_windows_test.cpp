// Partial windows: how EPD_Dis_Part and EPD_Dis_Part_myself program the controller, which
// windows they refuse, and where the window's pixels land on the panel over a base picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "2in13_epd.h"
#include "epd_commands.h"
#include "support/panel_fixture.h"
#include "support/traffic.h"
#include "support/scratch.h"

namespace {

using Tokens = epd_traffic::Tokens;
using Colour = epd_sim::Colour;
using epd_traffic::command;
using epd_traffic::join;

// Bytes that differ from one another and from their neighbours, so a byte sent twice,
// skipped, reversed or complemented shows.
std::vector<uint8_t> pattern(size_t count, uint32_t seed = 1)
{
    std::vector<uint8_t> bytes(count);
    uint32_t s = seed;
    for (auto &b : bytes) {
        s = s * 1103515245u + 12345u;
        b = uint8_t(s >> 16);
    }
    return bytes;
}

void append(Tokens &to, const Tokens &more) { to.insert(to.end(), more.begin(), more.end()); }

Tokens data_tokens(const uint8_t *bytes, size_t count)
{
    Tokens t;
    for (size_t i = 0; i < count; i++) {
        t.push_back(epd_traffic::data(bytes[i]));
    }
    return t;
}

const Tokens kPartialStart =
    join({{"rst 0", "sleep 10ms", "rst 1", "sleep 10ms"},
          command(kBorderWaveform, {kBorderPartialRefresh})});
const Tokens kPartialRefresh = join(
    {command(kDisplayUpdateControl2, {kUpdatePartial}), command(kMasterActivation), {"busy"}});

// One window's programming: X window, Y window (start low, high, end low, high), both
// counters at the window's start, then the RAM write its data bytes follow.
Tokens window_programming(uint8_t x_first, uint8_t x_last, const std::array<uint8_t, 4> &y)
{
    return join({command(kRamXWindow, {x_first, x_last}),
                 command(kRamYWindow, {y[0], y[1], y[2], y[3]}), command(kRamXCounter, {x_first}),
                 command(kRamYCounter, {y[0], y[1]}), command(kWriteRamBlackWhite)});
}

class DriverWindows : public PanelTest {
protected:
    // Runs `call` and returns what it printed.
    std::string printed_by(const std::function<void()> &call)
    {
        OutputCapture printed(1);
        call();
        return printed.take();
    }
};

// ---- Programming: the bytes on the wire ----

struct Programming {
    const char *name;
    bool five;  // EPD_Dis_Part_myself with this window five times, else EPD_Dis_Part
    uint32_t x_start, y_start, height, width;
    Tokens window;      // the window's programming, without the data bytes
    size_t data_bytes;  // how many follow it
};

TEST_F(DriverWindows, ProgramsTheWindowAndSendsItsBytesUnchanged)
{
    const std::vector<Programming> cases = {
        {"one window", false, 0, 10, 32, 32,
         window_programming(0x0F, 0x0C, {0x0A, 0x00, 0x29, 0x00}),
         128},
        {"five windows start a row early", true, 0, 10, 32, 32,
         window_programming(0x0F, 0x0C, {0x09, 0x00, 0x29, 0x00}),
         128},
        {"rows above 255 split low/high", false, 0, 260, 2, 8,
         window_programming(0x0F, 0x0F, {0x04, 0x01, 0x05, 0x01}),
         2},
        {"five windows: row 255 before row 256", true, 16, 256, 4, 16,
         window_programming(0x0D, 0x0C, {0xFF, 0x00, 0x03, 0x01}),
         8},
        {"last row of RAM", false, 0, 200, 96, 8,
         window_programming(0x0F, 0x0F, {0xC8, 0x00, 0x27, 0x01}),
         96},
        {"width 12 is one X byte, one byte of data a row", false, 8, 0, 4, 12,
         window_programming(0x0E, 0x0E, {0x00, 0x00, 0x03, 0x00}),
         4},
        {"width 15 is one X byte too, ten rows ten bytes", true, 8, 20, 10, 15,
         window_programming(0x0E, 0x0E, {0x13, 0x00, 0x1D, 0x00}),
         10},
        {"x_start counts whole bytes", false, 15, 3, 1, 8,
         window_programming(0x0E, 0x0E, {0x03, 0x00, 0x03, 0x00}),
         1},
        {"up to the last X byte", false, 64, 5, 2, 64,
         window_programming(0x07, 0x00, {0x05, 0x00, 0x06, 0x00}),
         16},
        {"five windows at row 0 start at row 0", true, 0, 0, 2, 8,
         window_programming(0x0F, 0x0F, {0x00, 0x00, 0x01, 0x00}),
         2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        start(epd_sim::Config{});
        EPD_HW_Init();
        epd_sim::clear_events();
        const auto data = pattern(c.data_bytes + 4);  // more than the window takes
        const std::string said = printed_by([&] {
            if (c.five) {
                EPD_Dis_Part_myself(c.x_start, c.y_start, data.data(), c.x_start, c.y_start,
                                    data.data(), c.x_start, c.y_start, data.data(), c.x_start,
                                    c.y_start, data.data(), c.x_start, c.y_start, data.data(),
                                    c.height, c.width);
            } else {
                EPD_Dis_Part(c.x_start, c.y_start, data.data(), c.height, c.width);
            }
        });
        Tokens expected = kPartialStart;
        for (int i = 0; i < (c.five ? 5 : 1); i++) {
            append(expected, c.window);
            append(expected, data_tokens(data.data(), c.data_bytes));
        }
        append(expected, kPartialRefresh);
        EXPECT_EQ(epd_traffic::tokens(), expected);
        EXPECT_EQ(said, "");
        EXPECT_EQ(epd_sim::findings(), std::vector<std::string>{});
    }
}

TEST_F(DriverWindows, FiveWindowsShareOneResetAndOneRefresh)
{
    EPD_HW_Init();
    epd_sim::clear_events();
    std::array<std::vector<uint8_t>, 5> data;
    const uint32_t xs[5] = {0, 8, 16, 24, 32};
    const uint32_t ys[5] = {1, 40, 80, 120, 249};
    for (int i = 0; i < 5; i++) {
        data[i] = pattern(2 * 16 / 8, 10 + i);
    }
    EPD_Dis_Part_myself(xs[0], ys[0], data[0].data(), xs[1], ys[1], data[1].data(), xs[2], ys[2],
                        data[2].data(), xs[3], ys[3], data[3].data(), xs[4], ys[4], data[4].data(),
                        2, 16);
    Tokens expected = kPartialStart;
    for (int i = 0; i < 5; i++) {
        const unsigned xb = 15 - xs[i] / 8;
        const unsigned first = ys[i] - 1, last = ys[i] + 1;
        append(expected, window_programming(uint8_t(xb), uint8_t(xb - 1),
                                            {uint8_t(first), 0x00, uint8_t(last), 0x00}));
        append(expected, data_tokens(data[i].data(), data[i].size()));
    }
    append(expected, kPartialRefresh);
    EXPECT_EQ(epd_traffic::tokens(), expected);
    EXPECT_EQ(epd_sim::findings(), std::vector<std::string>{});
}

// ---- Refusals: nothing on the wire, one line on standard output ----

struct Refusal {
    const char *name;
    uint32_t x_start, y_start, height, width;
    bool null_data;
};

TEST_F(DriverWindows, RefusesWindowsOutsideRamAndSendsNothing)
{
    const Refusal cases[] = {
        {"starts below the last RAM row", 0, 300, 2, 8, false},
        {"ends one row past RAM", 0, 200, 97, 8, false},
        {"height wraps round", 0, 10, 0xFFFFFFFFu, 8, false},
        {"ends one X byte past RAM", 64, 0, 2, 72, false},
        {"starts past the last X byte", 128, 0, 2, 8, false},
        {"width wraps round", 8, 0, 2, 0xFFFFFFF8u, false},
        {"narrower than a byte", 0, 0, 2, 7, false},
        {"no rows", 0, 0, 0, 8, false},
        {"no data", 0, 0, 2, 8, true},
    };
    const auto data = pattern(64);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (bool five : {false, true}) {
            SCOPED_TRACE(five ? "five windows" : "one window");
            epd_sim::clear_events();
            const uint8_t *bytes = c.null_data ? nullptr : data.data();
            const std::string said = printed_by([&] {
                if (five) {
                    // The bad window comes last: none before it may go out either.
                    EPD_Dis_Part_myself(0, 1, data.data(), 8, 20, data.data(), 16, 40, data.data(),
                                        24, 60, data.data(), c.x_start, c.y_start, bytes,
                                        c.height, c.width);
                } else {
                    EPD_Dis_Part(c.x_start, c.y_start, bytes, c.height, c.width);
                }
            });
            EXPECT_EQ(epd_traffic::tokens(), Tokens{});
            ASSERT_FALSE(said.empty());
            EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
        }
    }
    EXPECT_FALSE(EPD_Failed());
    EXPECT_EQ(epd_sim::findings(), std::vector<std::string>{});
}

// ---- Landing: where a window shows over a base picture ----

// A landscape picture (250 x 122) as the full-frame assets store it: byte row x is
// picture column x, bit k of it (most significant first) picture row k; 0 = ink.
std::vector<uint8_t> asset_plane(const std::function<bool(int, int)> &ink)
{
    std::vector<uint8_t> plane(EPD_PLANE_BYTES, 0xFF);
    for (int x = 0; x < 250; x++) {
        for (int y = 0; y < 122; y++) {
            if (ink(x, y)) {
                plane[x * 16 + y / 8] &= uint8_t(~(0x80 >> (y % 8)));
            }
        }
    }
    return plane;
}

bool base_red(int x, int y) { return x >= 60 && x < 100 && y >= 20 && y < 50; }
bool base_black(int x, int y) { return !base_red(x, y) && (x / 5 + y / 3) % 4 == 0; }

using Landscape = std::vector<std::string>;

Landscape base_landscape()
{
    Landscape view(122, std::string(250, '.'));
    for (int y = 0; y < 122; y++) {
        for (int x = 0; x < 250; x++) {
            view[y][x] = base_red(x, y) ? 'r' : base_black(x, y) ? '#'
                                                                 : '.';
        }
    }
    return view;
}

// Where window data should show: data row r at picture column y_start + r (one column
// earlier for the five-window form, which starts its rows at y_start - 1), data bit k of a
// row at picture row 8 * (x_start / 8) - 6 + k. Red in the base picture stays red.
void paint_window(Landscape &view, uint32_t x_start, uint32_t y_start, const uint8_t *data,
                  uint32_t height, uint32_t width, bool five)
{
    const int first_column = int(y_start) - (five && y_start > 0 ? 1 : 0);
    const int first_row = 8 * int(x_start / 8) - 6;
    const uint32_t row_bytes = width / 8;
    for (uint32_t r = 0; r < height; r++) {
        for (uint32_t k = 0; k < 8 * row_bytes; k++) {
            const int x = first_column + int(r), y = first_row + int(k);
            if (x < 0 || x >= 250 || y < 0 || y >= 122 || view[y][x] == 'r') {
                continue;
            }
            const bool white = (data[r * row_bytes + k / 8] >> (7 - k % 8)) & 1;
            view[y][x] = white ? '.' : '#';
        }
    }
}

// Up to five pixels where the panel differs from `expected`, or "" when it matches.
std::string differences(const Landscape &expected)
{
    const Landscape shown = epd_sim::landscape_ascii();
    std::ostringstream out;
    int count = 0;
    for (int y = 0; y < 122; y++) {
        for (int x = 0; x < 250; x++) {
            if (shown[y][x] != expected[y][x] && count++ < 5) {
                out << "(" << x << ", " << y << ") shows '" << shown[y][x] << "', expected '"
                    << expected[y][x] << "'; ";
            }
        }
    }
    if (count > 0) {
        out << count << " pixels differ";
    }
    return out.str();
}

class WindowLanding : public DriverWindows {
protected:
    void SetUp() override
    {
        DriverWindows::SetUp();
        const auto bw = asset_plane(base_black);
        const auto red = asset_plane(base_red);
        EPD_HW_Init();
        EPD_SetRAMValue_BaseMap(bw.data(), red.data());
        expected = base_landscape();
        EXPECT_EQ(differences(expected), "") << "base picture";
    }
    void TearDown() override
    {
        EXPECT_EQ(epd_sim::findings(), std::vector<std::string>{});
        EXPECT_FALSE(EPD_Failed());
        DriverWindows::TearDown();
    }
    Landscape expected;
};

struct Landing {
    const char *name;
    uint32_t x_start, y_start, height, width;
};

TEST_F(WindowLanding, OneWindowLandsAtItsRowsAndColumns)
{
    const Landing cases[] = {
        {"a digit cell", 32, 40, 32, 64},
        {"over the red block", 40, 70, 20, 32},
        {"first byte's top six bits off the panel", 0, 5, 3, 16},
        {"x_start inside a byte", 13, 120, 7, 24},
        {"the far edge", 120, 240, 10, 8},
    };
    uint32_t seed = 100;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto data = pattern(c.height * c.width / 8, seed++);
        EPD_Dis_Part(c.x_start, c.y_start, data.data(), c.height, c.width);
        paint_window(expected, c.x_start, c.y_start, data.data(), c.height, c.width, false);
        EXPECT_EQ(differences(expected), "");
    }
}

// A width that is not a multiple of 8 is its whole bytes: each window's data is exactly
// height rows of width / 8 bytes, on the heap, so a read past it is an ASan report, and
// the rows land one under the other, none shifted by half a row.
TEST_F(WindowLanding, RaggedWidthsReadAndShowWholeBytesOnly)
{
    const Landing cases[] = {
        {"12 wide", 40, 30, 10, 12},
        {"15 wide", 8, 90, 10, 15},
        {"23 wide", 64, 160, 7, 23},
    };
    uint32_t seed = 300;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto exact = pattern(c.height * (c.width / 8), seed++);
        const std::unique_ptr<uint8_t[]> data(new uint8_t[exact.size()]);
        std::copy(exact.begin(), exact.end(), data.get());
        EPD_Dis_Part(c.x_start, c.y_start, data.get(), c.height, c.width);
        paint_window(expected, c.x_start, c.y_start, data.get(), c.height, c.width / 8 * 8, false);
        EXPECT_EQ(differences(expected), "");
        EPD_Dis_Part_myself(c.x_start, c.y_start, data.get(), c.x_start, c.y_start, data.get(),
                            c.x_start, c.y_start, data.get(), c.x_start, c.y_start, data.get(),
                            c.x_start, c.y_start, data.get(), c.height, c.width);
        paint_window(expected, c.x_start, c.y_start, data.get(), c.height, c.width / 8 * 8, true);
        EXPECT_EQ(differences(expected), "");
    }
}

TEST_F(WindowLanding, FiveWindowsLandOneColumnEarlier)
{
    const uint32_t h = 12, w = 24;
    std::array<std::vector<uint8_t>, 5> data;
    for (int i = 0; i < 5; i++) {
        data[i] = pattern(h * w / 8, 200 + i);
    }
    const uint32_t xs[5] = {0, 24, 48, 72, 96};
    const uint32_t ys[5] = {0, 30, 75, 150, 237};
    EPD_Dis_Part_myself(xs[0], ys[0], data[0].data(), xs[1], ys[1], data[1].data(), xs[2], ys[2],
                        data[2].data(), xs[3], ys[3], data[3].data(), xs[4], ys[4], data[4].data(),
                        h, w);
    for (int i = 0; i < 5; i++) {
        paint_window(expected, xs[i], ys[i], data[i].data(), h, w, true);
    }
    EXPECT_EQ(differences(expected), "");
    EXPECT_EQ(epd_sim::redraw_count(), 2) << "base map, then one partial refresh";
}

TEST_F(WindowLanding, SecondUpdateOfAWindowLeavesNoTraceOfTheFirst)
{
    const auto first = std::vector<uint8_t>(32 * 8, 0x00);  // all black
    const auto second = pattern(32 * 8, 7);
    EPD_Dis_Part(32, 150, first.data(), 32, 64);
    EPD_Dis_Part(32, 150, second.data(), 32, 64);
    paint_window(expected, 32, 150, second.data(), 32, 64, false);
    EXPECT_EQ(differences(expected), "");
}

TEST_F(WindowLanding, RowsPastThePanelAreWrittenButNotShown)
{
    const auto data = pattern(2 * 2);
    EPD_Dis_Part(0, 260, data.data(), 2, 16);
    EXPECT_EQ(differences(expected), "");
    // With X running down, the first byte fills the highest X byte from its high column.
    auto reversed = [](uint8_t b) {
        uint8_t r = 0;
        for (int i = 0; i < 8; i++) {
            r = uint8_t(r | (((b >> i) & 1) << (7 - i)));
        }
        return r;
    };
    EXPECT_EQ(epd_sim::ram_byte(kWriteRamBlackWhite, 15, 260), reversed(data[0]));
    EXPECT_EQ(epd_sim::ram_byte(kWriteRamBlackWhite, 14, 260), reversed(data[1]));
    EXPECT_EQ(epd_sim::ram_byte(kWriteRamBlackWhite, 15, 261), reversed(data[2]));
}

}  // namespace
