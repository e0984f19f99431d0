// The clock example as a user runs it: a process on the emulator, judged by the pictures it
// leaves, what it prints, its exit status and the trace of what it did on the wire.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "epd_sim.h"
#include "images.h"
#include "support/process.h"

namespace fs = std::filesystem;
using Colour = epdsim::Colour;

namespace {

struct ClockRun {
    ProcessResult process;
    fs::path dir;
    std::string trace;
    std::vector<fs::path> frames;  // frame-NNNN.png in order
    // Removes the run's folder once the last copy goes, unless the test failed.
    std::shared_ptr<void> cleanup;
};

ClockRun run_clock(const std::string &name, const std::vector<std::string> &args,
                   const std::string &faults = "")
{
    ClockRun run;
    // The process id keeps runs of two build trees on one machine apart.
    std::string tag = name;
    std::replace(tag.begin(), tag.end(), ' ', '-');
    run.dir = fs::path(testing::TempDir()) / ("clock-" + tag + "-" + std::to_string(getpid()));
    fs::remove_all(run.dir);
    fs::create_directories(run.dir);
    run.cleanup.reset(static_cast<void *>(nullptr), [dir = run.dir](void *) {
        if (!testing::Test::HasFailure()) {
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        }
    });
    std::vector<std::string> argv = {EPD_CLOCK_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    run.process = run_process(argv,
                              {"EPD_SIM_FRAMES=" + (run.dir / "frames").string(),
                               "EPD_SIM_TRACE=" + (run.dir / "trace.txt").string(),
                               "EPD_SIM_FAULT=" + faults},
                              run.dir.string(), 120);
    run.trace = read_file((run.dir / "trace.txt").string());
    if (fs::exists(run.dir / "frames")) {
        for (const auto &entry : fs::directory_iterator(run.dir / "frames")) {
            if (entry.path().filename().string().rfind("frame-", 0) == 0) {
                run.frames.push_back(entry.path());
            }
        }
        std::sort(run.frames.begin(), run.frames.end());
    }
    return run;
}

// A 0 bit at (column x, bit y) of a picture stored column by column, `row_bytes` a column.
bool ink(const uint8_t *picture, int row_bytes, int x, int y)
{
    return !((picture[x * row_bytes + y / 8] >> (7 - y % 8)) & 1);
}

// Where the clock puts its eight cells: 32 columns each, 27 apart from column 15 (the
// neighbours' blank margins overlap), on rows 26-89 inside the base picture's frame.
constexpr int kCellTop = 26, kCellRows = 64, kCellColumns = 32;
int cell_left(int cell) { return 15 + 27 * cell; }

const uint8_t *cell_bitmap(char c) { return c == ':' ? gImage_numdot : Num + 256 * (c - '0'); }

std::vector<Colour> base_picture()
{
    std::vector<Colour> view(250 * 122);
    for (int y = 0; y < 122; y++) {
        for (int x = 0; x < 250; x++) {
            view[y * 250 + x] = ink(gImage_basemap1, 16, x, y)   ? Colour::Red
                                : ink(gImage_basemap0, 16, x, y) ? Colour::Black
                                                                 : Colour::White;
        }
    }
    return view;
}

// The base picture with `text` (hh:mm:ss) in the cells.
std::vector<Colour> clock_picture(const std::string &text)
{
    std::vector<Colour> view = base_picture();
    for (int cell = 0; cell < 8; cell++) {
        for (int cx = 0; cx < kCellColumns; cx++) {
            for (int cy = 0; cy < kCellRows; cy++) {
                Colour &pixel = view[(kCellTop + cy) * 250 + cell_left(cell) + cx];
                if (ink(cell_bitmap(text[cell]), 8, cx, cy)) {
                    pixel = Colour::Black;
                } else if (pixel != Colour::Black) {  // a neighbour's ink in the overlap stays
                    pixel = Colour::White;
                }
            }
        }
    }
    return view;
}

// Up to five differing pixels, or "" when `shown` is `expected`.
std::string differences(const std::vector<Colour> &shown, const std::vector<Colour> &expected)
{
    static const char names[] = ".#r";
    std::ostringstream out;
    int count = 0;
    for (size_t i = 0; i < expected.size(); i++) {
        if (shown[i] != expected[i] && count++ < 5) {
            out << "(" << i % 250 << ", " << i / 250 << ") shows '" << names[int(shown[i])]
                << "', expected '" << names[int(expected[i])] << "'; ";
        }
    }
    if (count > 0) {
        out << count << " pixels differ";
    }
    return out.str();
}

std::string finding_in(const std::string &trace)
{
    const size_t at = trace.find("# finding");
    return at == std::string::npos ? "" : trace.substr(at, trace.find('\n', at) - at);
}

// The lines the clock prints after the driver's own.
std::vector<std::string> times_printed(const std::string &out)
{
    std::vector<std::string> times;
    for (const auto &line : lines_of(out)) {
        if (line.size() == 8 && line[2] == ':' && line[5] == ':') {
            times.push_back(line);
        }
    }
    return times;
}

TEST(Clock, CellsLieInTheFramesClearInside)
{
    // The cells' windows overwrite whatever is under them: the base picture must be white
    // there, or the clock would cut into its frame.
    for (int cell = 0; cell < 8; cell++) {
        for (int cx = 0; cx < kCellColumns; cx++) {
            for (int cy = 0; cy < kCellRows; cy++) {
                const int x = cell_left(cell) + cx, y = kCellTop + cy;
                ASSERT_FALSE(ink(gImage_basemap0, 16, x, y) || ink(gImage_basemap1, 16, x, y))
                    << "(" << x << ", " << y << ")";
            }
        }
    }
    // Where cells overlap, no digit or colon has ink.
    for (int c = 0; c <= 10; c++) {
        const uint8_t *bitmap = c == 10 ? gImage_numdot : Num + 256 * c;
        for (int cy = 0; cy < kCellRows; cy++) {
            for (int cx : {0, 1, 2, 3, 4, 27, 28, 29, 30, 31}) {
                ASSERT_FALSE(ink(bitmap, 8, cx, cy)) << "cell " << c << " (" << cx << ", " << cy << ")";
            }
        }
    }
}

struct Count {
    const char *name;
    const char *start;
    const char *updates;
    std::vector<std::string> times;
};

TEST(Clock, CountsFromTheStartAndShowsTheLastTimeInTheFrame)
{
    const Count cases[] = {
        {"seconds", "12:34:56", "3", {"12:34:56", "12:34:57", "12:34:58"}},
        {"five cells change at once", "09:59:59", "2", {"09:59:59", "10:00:00"}},
        {"midnight, six cells change", "23:59:58", "3", {"23:59:58", "23:59:59", "00:00:00"}},
    };
    const std::vector<Colour> base = base_picture();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ClockRun run = run_clock(c.name, {"--start", c.start, "--updates", c.updates,
                                          "--interval-ms", "20"});
        ASSERT_FALSE(run.process.timed_out);
        EXPECT_EQ(run.process.exit_status, 0) << run.process.out << run.process.err;
        EXPECT_EQ(times_printed(run.process.out), c.times);
        EXPECT_EQ(finding_in(run.trace), "");
        ASSERT_GE(run.frames.size(), 2u);

        std::vector<Colour> pixels;
        ASSERT_TRUE(epdsim::read_png(run.frames.front().string(), pixels));
        EXPECT_EQ(differences(pixels, base), "") << "the base picture comes first";
        ASSERT_TRUE(epdsim::read_png(run.frames.back().string(), pixels));
        EXPECT_EQ(differences(pixels, clock_picture(c.times.back())), "") << "the last frame";
        EXPECT_NE(std::count(pixels.begin(), pixels.end(), Colour::Red), 0);
    }
}

TEST(Clock, ReadsTheLocalTimeWithoutAStart)
{
    auto seconds_now = [] {
        const std::time_t t = std::time(nullptr);
        std::tm local{};
        localtime_r(&t, &local);
        return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    };
    const int before = seconds_now();
    ClockRun run = run_clock("local", {"--updates", "1"});
    const int after = seconds_now();
    EXPECT_EQ(run.process.exit_status, 0) << run.process.err;
    const auto times = times_printed(run.process.out);
    ASSERT_EQ(times.size(), 1u) << run.process.out;
    const int shown = std::stoi(times[0].substr(0, 2)) * 3600 + std::stoi(times[0].substr(3, 2)) * 60 +
                      std::stoi(times[0].substr(6, 2));
    if (after >= before) {  // not across midnight
        EXPECT_GE(shown, before);
        EXPECT_LE(shown, after);
    }
    std::vector<Colour> pixels;
    ASSERT_TRUE(epdsim::read_png((run.dir / "frames" / "latest.png").string(), pixels));
    EXPECT_EQ(differences(pixels, clock_picture(times[0])), "");
}

TEST(Clock, BadOptionsPrintUsageAndTouchNothing)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--updates"},
        {"--updates", "0"},
        {"--updates", "three"},
        {"--updates", "5x"},
        {"--interval-ms", "-1"},
        {"--start", "24:00:00"},
        {"--start", "12:60:00"},
        {"--start", "12:00:60"},
        {"--start", "1:02:03"},
        {"--start", "12-34-56"},
        {"--seconds", "3"},
        {"extra"},
    };
    for (const auto &args : cases) {
        SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : ""));
        ClockRun run = run_clock("bad", args);
        EXPECT_EQ(run.process.exit_status, 2);
        EXPECT_EQ(run.process.out, "");
        const auto err = lines_of(run.process.err);
        ASSERT_EQ(err.size(), 1u) << run.process.err;
        EXPECT_EQ(err[0].rfind("epd_clock: ", 0), 0u) << err[0];
        EXPECT_TRUE(run.frames.empty());
    }
}

TEST(Clock, PanelFailureExitsOneAndReleasesTheHardware)
{
    ClockRun run = run_clock("busy-read", {"--start", "12:00:00", "--interval-ms", "0"}, "busy-read");
    ASSERT_FALSE(run.process.timed_out);
    EXPECT_EQ(run.process.exit_status, 1);
    EXPECT_NE(run.process.out.find("could not be read"), std::string::npos) << run.process.out;
    expect_hardware_released(run.trace);
}

}  // namespace
