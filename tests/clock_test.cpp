// The clock example as a user runs it: a process on the emulator, judged by the pictures it
// leaves, what it prints, its exit status and the trace of what it did on the wire. The runs
// are on the emulator's virtual clock, so the times they show are exact and nothing waits
// for a real second; only the signal tests, which need a process that is really waiting,
// run on the real one.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>

#include "epd_sim.h"
#include "images.h"
#include "support/clock_view.h"
#include "support/pillow_text.h"
#include "support/process.h"
#include "support/program_frames.h"
#include "support/scratch.h"
#include "clock_signals.h"
#include "clock_time.h"

namespace fs = std::filesystem;

#define FONT_DIR "/usr/share/fonts/truetype/dejavu/"
using Colour = epd_sim::Colour;

namespace {

ProgramRun run_clock(const std::string &name, const std::vector<std::string> &args,
                     const std::vector<std::string> &env = {}, const ProcessWatch &watch = nullptr)
{
    std::vector<std::string> argv = {EPD_CLOCK_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    // A test may put the clock back to real time through `env`.
    return run_program("clock-" + name, argv, env, watch);
}

std::string finding_in(const std::string &trace)
{
    const size_t at = trace.find("# finding");
    return at == std::string::npos ? "" : trace.substr(at, trace.find('\n', at) - at);
}

// The times the clock printed ("hh:mm:ss" or "hh:mm"), after the driver's own lines.
std::vector<std::string> times_printed(const std::string &out)
{
    std::vector<std::string> times;
    for (const auto &line : lines_of(out)) {
        if ((line.size() == 8 || line.size() == 5) && line[2] == ':') {
            times.push_back(line);
        }
    }
    return times;
}

// Each frame the run left shows the base picture with the time printed for it.
void expect_frames_show(const ProgramRun &run, const std::vector<std::string> &times)
{
    ASSERT_EQ(run.frames.size(), times.size()) << "one refresh an update";
    for (size_t i = 0; i < times.size(); i++) {
        EXPECT_EQ(differences(run.frames[i], clock_view(times[i])), "") << "frame " << i + 1 << " " << times[i];
    }
}

// The SPI traffic of a trace, as commands and data: "C10", "D01", ...
std::vector<std::string> spi_traffic(const std::string &trace)
{
    std::vector<std::string> traffic;
    for (const auto &line : lines_of(trace)) {
        const size_t dc = line.find(" dc=");
        if (line.rfind("lgSpiWrite(", 0) == 0 && dc != std::string::npos) {
            const size_t open = line.find('[');
            traffic.push_back((line[dc + 4] == '0' ? "C" : "D") + line.substr(open + 1, 2));
        }
    }
    return traffic;
}

void expect_asleep_and_released(const std::string &trace)
{
    const auto traffic = spi_traffic(trace);
    ASSERT_GE(traffic.size(), 2u);
    EXPECT_EQ(traffic[traffic.size() - 2], "C10") << "deep sleep is the last command";
    EXPECT_EQ(traffic.back(), "D01");
    expect_hardware_released(trace);
}

TEST(Clock, CellsLieInTheFramesClearInside)
{
    // The cells' windows overwrite whatever is under them: the base picture must be white
    // there, or the clock would cut into its frame.
    for (const std::string text : {"00:00:00", "00:00"}) {
        for (int cell = 0; cell < int(text.size()); cell++) {
            for (int cx = 0; cx < kClockCellColumns; cx++) {
                for (int cy = 0; cy < kClockCellRows; cy++) {
                    const int x = clock_cell_left(text, cell) + cx, y = kClockCellTop + cy;
                    ASSERT_FALSE(picture_ink(gImage_basemap0, 16, x, y) ||
                                 picture_ink(gImage_basemap1, 16, x, y))
                        << text << " (" << x << ", " << y << ")";
                }
            }
        }
    }
    // Where cells overlap, no digit or colon has ink.
    for (char c : std::string("0123456789:")) {
        for (int cy = 0; cy < kClockCellRows; cy++) {
            for (int cx : {0, 1, 2, 3, 4, 27, 28, 29, 30, 31}) {
                ASSERT_FALSE(picture_ink(clock_cell_bitmap(c), 8, cx, cy)) << c << " (" << cx << ", " << cy << ")";
            }
        }
    }
}

TEST(Clock, EveryFrameShowsARealTimeFromTheStartOn)
{
    struct Case {
        const char *name;
        std::vector<std::string> args;
        std::vector<std::string> times;
    };
    const Case cases[] = {
        {"seconds", {"--start", "12:34:56", "--updates", "3"}, {"12:34:56", "12:34:57", "12:34:58"}},
        {"five cells change at once", {"--start", "09:59:59", "--updates", "2"}, {"09:59:59", "10:00:00"}},
        {"midnight", {"--start", "23:59:58", "--updates", "3"}, {"23:59:58", "23:59:59", "00:00:00"}},
        {"minutes", {"--minutes", "--start", "23:59:59", "--updates", "2"}, {"23:59", "00:00"}},
        {"a full refresh after every partial one",
         {"--start", "12:00:00", "--updates", "3", "--full-every", "1"},
         {"12:00:00", "12:00:01", "12:00:02"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun run = run_clock(c.name, c.args);
        ASSERT_FALSE(run.process.timed_out);
        EXPECT_EQ(run.process.exit_status, 0) << run.process.out << run.process.err;
        EXPECT_EQ(times_printed(run.process.out), c.times);
        EXPECT_EQ(finding_in(run.trace), "");
        expect_frames_show(run, c.times);
        expect_asleep_and_released(run.trace);
    }
}

// A tick is one partial refresh of the changed cells in blocks: every lgpio call between one
// redraw and the next (the wait for the refresh, the window, the bytes, the activation and
// the clock's own sleep) counted from the trace.
TEST(Clock, ATickIsAtMostSixtyLgpioCalls)
{
    for (const char *start : {"12:34:56", "09:59:59"}) {  // one cell, then five cells change
        SCOPED_TRACE(start);
        ProgramRun run = run_clock(std::string("tick-") + start[1], {"--start", start, "--updates", "3"});
        ASSERT_EQ(run.process.exit_status, 0) << run.process.err;
        std::vector<int> calls;
        for (const auto &line : lines_of(run.trace)) {
            if (line.rfind("# redraw", 0) == 0) {
                calls.push_back(0);
            } else if (!calls.empty() && line.rfind("lg", 0) == 0) {
                calls.back()++;
            }
        }
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_LE(calls[1], 60) << "between the first partial refresh and the second";
        EXPECT_GT(calls[1], 10) << "the trace holds the tick's calls";
    }
}

// A reader of the clock's lines that goes away (`epd_clock | tee f` and Ctrl-C, or a head
// that has read enough) ends the clock through its failed write: the panel is put to sleep
// and released, and the lost output makes the exit status 1.
TEST(Clock, AReaderThatGoesAwayEndsItWithThePanelAsleep)
{
    const fs::path dir = fs::path(scratch_dir()) / "clock-pipe";
    fs::create_directories(dir);
    const std::string trace = (dir / "trace.txt").string();
    const ProcessResult run = run_process(
        {"/bin/bash", "-c", "\"$0\" \"$@\" --start 12:00:00 | head -c 1 >/dev/null; echo \"clock ${PIPESTATUS[0]}\"",
         EPD_CLOCK_PATH},
        {"EPD_SIM_CLOCK=virtual", "EPD_SIM_FRAMES=off", "EPD_SIM_TRACE=" + trace}, dir.string(), 60);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.out, "clock 1\n") << run.err;
    EXPECT_NE(run.err.find("epd_clock: cannot write standard output"), std::string::npos) << run.err;
    expect_asleep_and_released(read_file(trace));
}

TEST(Clock, ProgressSaysTheBaseRefreshOnStandardErrorWhenAsked)
{
    ProgramRun run = run_clock("progress", {"--start", "12:00:00", "--updates", "2", "--progress"},
                               {"EPD_SIM_TIMING=lifelike"});
    ASSERT_EQ(run.process.exit_status, 0) << run.process.err;
    std::string said;
    for (const auto &line : lines_of(run.process.err)) {
        if (line.rfind("epd_clock: ", 0) == 0) said += line + "\n";
    }
    EXPECT_EQ(said, "epd_clock: base refresh, about 15 s\nepd_clock: base refresh done in 15.0 s\n")
        << "the partial refresh, under a second, says nothing";
    EXPECT_EQ(times_printed(run.process.out).size(), 2u);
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
    ProgramRun run = run_clock("local", {"--updates", "2"});
    const int after = seconds_now();
    EXPECT_EQ(run.process.exit_status, 0) << run.process.err;
    const auto times = times_printed(run.process.out);
    ASSERT_EQ(times.size(), 2u) << run.process.out;
    auto seconds_of = [](const std::string &t) {
        return std::stoi(t.substr(0, 2)) * 3600 + std::stoi(t.substr(3, 2)) * 60 + std::stoi(t.substr(6, 2));
    };
    if (after >= before) {  // not across midnight
        // The virtual clock starts at the real time and runs ahead of it by the run's sleeps
        // (a few ms before the first reading), so the first time may be the next second.
        EXPECT_GE(seconds_of(times[0]), before);
        EXPECT_LE(seconds_of(times[0]), after + 1);
        EXPECT_EQ(seconds_of(times[1]), seconds_of(times[0]) + 1) << "the next second, on its boundary";
    }
    expect_frames_show(run, times);
}

// The zone's rules hold on either side of 2038 (where a 32-bit time_t ends) and of 2106
// (where an unsigned one would): central European time, summer time from March to October.
TEST(Clock, LocalTimeKeepsTheZonesRulesPast2038)
{
    const char *before = getenv("TZ");
    const std::string saved = before ? before : "";
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    const struct {
        const char *when;
        double utc, local;
    } cases[] = {
        {"2037-07-01 12:00 UTC", 2130062400.25, 2130062400.25 + 7200},
        {"2040-01-15 12:00 UTC", 2210241600.25, 2210241600.25 + 3600},
        {"2040-07-01 12:00 UTC", 2224756800.25, 2224756800.25 + 7200},
        {"2106-07-01 12:00 UTC", 4307428800.25, 4307428800.25 + 7200},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(clock_local_time(c.utc), c.local) << c.when;
    }
    if (before) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST(Clock, TheReadmesPicturesShowWhatTheClockShows)
{
    const std::pair<const char *, const char *> pictures[] = {
        {"clock-seconds.png", "12:34:57"},
        {"clock-minutes.png", "07:06"},
    };
    for (const auto &[file, text] : pictures) {
        std::vector<Colour> pixels;
        ASSERT_TRUE(epd_sim::read_png(std::string(EPD_SOURCE_DIR "/examples/clock/pictures/") + file, pixels))
            << file;
        EXPECT_EQ(differences(pixels, clock_view(text)), "") << file;
    }
}

// With --font the time is text in that font, centred in the frame as Pillow would place it
// there: across by its advance, down by the ink of all the characters a time has.
TEST(Clock, AFontFileDrawsTheTimeCentredInTheFrame)
{
    const std::string font = FONT_DIR "DejaVuSans-Bold.ttf";
    ProgramRun run = run_clock("font", {"--font", font, "--size", "40", "--start", "12:34:56", "--updates", "2"});
    ASSERT_EQ(run.process.exit_status, 0) << run.process.err;
    ASSERT_EQ(run.frames.size(), 2u);
    std::string error;
    const double advance = pillow_length(font, 40, "12:34:57", &error);
    ASSERT_TRUE(error.empty()) << error;
    // The ink of every character of a time, from Pillow's own picture of them.
    const auto digits = pillow_draw({{"digits", 250, 122, {{font, 40, 0, 0, "0123456789:"}}}}, &error);
    ASSERT_TRUE(error.empty()) << error;
    int top = 122, bottom = -1;
    for (int y = 0; y < 122; y++)
        for (int x = 0; x < 250; x++)
            if (digits.at("digits")[size_t(y) * 250 + x]) top = std::min(top, y), bottom = std::max(bottom, y);
    const int face_left = 15, face_width = 221, face_top = 26, face_rows = 64;
    const int x = face_left + (face_width - int(advance + 0.5)) / 2;
    const int y = face_top + (face_rows - (bottom - top + 1)) / 2 - top;
    const auto pillow = pillow_draw({{"time", 250, 122, {{font, 40, double(x), double(y), "12:34:57"}}}}, &error);
    ASSERT_TRUE(error.empty()) << error;
    const Picture base = clock_view("        ");  // the base picture, its cells blank
    const Picture expected = transformed(run.frames[1], [&](int px, int py) {
        const bool face = px >= face_left && px < face_left + face_width && py >= face_top && py < face_top + face_rows;
        if (!face) return at(base, px, py);
        return pillow.at("time")[size_t(py) * 250 + px] ? Colour::Black : Colour::White;
    });
    EXPECT_EQ(differences(run.frames[1], expected), "");
    const auto out = lines_of(run.process.out);
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[out.size() - 2], "12:34:56");
    EXPECT_EQ(out.back(), "12:34:57");
}

// A bitmap font asked at a size it does not have draws at its own, and the clock says so
// once, whatever the number of updates; without --size no size was asked and nothing is said.
TEST(Clock, ABitmapFontFarFromTheSizeAskedIsNotedOnce)
{
    const std::string font = "/usr/share/fonts/X11/misc/6x13.pcf.gz";
    ProgramRun asked = run_clock("font-note", {"--font", font, "--size", "30", "--updates", "3"});
    ASSERT_EQ(asked.process.exit_status, 0) << asked.process.err;
    size_t notes = 0;
    for (const std::string &line : lines_of(asked.process.err))
        notes += line.rfind("epd_clock: " + font + ": the bitmap font has no size near", 0) == 0;
    EXPECT_EQ(notes, 1u) << asked.process.err;
    ProgramRun unasked = run_clock("font-no-note", {"--font", font, "--updates", "1"});
    ASSERT_EQ(unasked.process.exit_status, 0) << unasked.process.err;
    EXPECT_EQ(unasked.process.err.find("no size near"), std::string::npos) << unasked.process.err;
}

TEST(Clock, AFontFileThatCannotBeUsedExitsOneBeforeTouchingThePanel)
{
    for (const char *file : {"/nonexistent/font.ttf", "/dev/zero"}) {
        ProgramRun run = run_clock("bad-font", {"--font", file, "--updates", "1"});
        EXPECT_EQ(run.process.exit_status, 1) << file;
        EXPECT_EQ(run.process.err.rfind(std::string("epd_clock: ") + file + ": ", 0), 0u) << run.process.err;
        EXPECT_EQ(run.trace, "") << "no lgpio call";
    }
}

TEST(Clock, HelpGoesToStandardOutput)
{
    ProgramRun run = run_clock("help", {"--help"});
    EXPECT_EQ(run.process.exit_status, 0);
    EXPECT_EQ(run.process.out.rfind("usage: epd_clock", 0), 0u) << run.process.out;
    EXPECT_NE(run.process.out.find("--full-every"), std::string::npos);
    EXPECT_EQ(run.process.err, "");
    EXPECT_TRUE(run.frames.empty());
}

TEST(Clock, BadOptionsSayWhatIsWrongAndTouchNothing)
{
    struct Case {
        std::vector<std::string> args;
        const char *complaint;
    };
    const Case cases[] = {
        {{"--updates"}, "no value given for --updates"},
        {{"--updates", "0"}, "--updates needs a count of 1 or more, not 0"},
        {{"--updates", "three"}, "not three"},
        {{"--updates", "5x"}, "not 5x"},
        {{"--updates", "-1"}, "not -1"},
        {{"--full-every", "-1"}, "--full-every needs a count of 0 or more, not -1"},
        {{"--start", "24:00:00"}, "--start needs a time hh:mm:ss, not 24:00:00"},
        {{"--start", "12:60:00"}, "not 12:60:00"},
        {{"--start", "12:00:60"}, "not 12:00:60"},
        {{"--start", "1:02:03"}, "not 1:02:03"},
        {{"--start", "12-34-56"}, "not 12-34-56"},
        {{"--interval-ms", "100"}, "unknown option --interval-ms"},
        {{"--seconds"}, "unknown option --seconds"},
        {{"--minutes=3"}, "no value is taken by --minutes=3"},
        {{"-m"}, "unknown option -m"},
        {{"extra"}, "unexpected argument extra"},
        {{"--size", "20"}, "--size needs --font"},
        {{"--font", "f.ttf", "--size", "0"}, "--size needs a pixel size of 1 to 1024, not 0"},
        {{"--font", "f.ttf", "--size", "1025"}, "not 1025"},
        {{"--font", ""}, "--font needs a font file"},
        {{"--font", FONT_DIR "DejaVuSans.ttf", "--size", "90"}, "does not fit the face at --size 90"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
        ProgramRun run = run_clock("bad", c.args);
        EXPECT_EQ(run.process.exit_status, 2);
        EXPECT_EQ(run.process.out, "");
        const auto err = lines_of(run.process.err);
        ASSERT_EQ(err.size(), 1u) << run.process.err;
        EXPECT_EQ(err[0].rfind("epd_clock: ", 0), 0u) << err[0];
        EXPECT_NE(err[0].find(c.complaint), std::string::npos) << err[0];
        EXPECT_TRUE(run.frames.empty());
        EXPECT_EQ(run.trace, "") << "no lgpio call";
    }
}

TEST(Clock, PanelFailureExitsOneAndReleasesTheHardware)
{
    ProgramRun run = run_clock("busy-read", {"--start", "12:00:00"}, {"EPD_SIM_FAULT=busy-read"});
    ASSERT_FALSE(run.process.timed_out);
    EXPECT_EQ(run.process.exit_status, 1);
    EXPECT_NE(run.process.out.find("could not be read"), std::string::npos) << run.process.out;
    EXPECT_EQ(times_printed(run.process.out), std::vector<std::string>{}) << "nothing shown";
    expect_hardware_released(run.trace);
}

// Sends `signal` once, when `ready` says so.
ProcessWatch signal_when(int signal, std::function<bool(const ProcessResult &)> ready, double *sent_at)
{
    return [=](pid_t pid, const ProcessResult &so_far) {
        if (*sent_at < 0 && ready(so_far)) {
            *sent_at = so_far.seconds;
            kill(pid, signal);
        }
    };
}

TEST(Clock, SigtermDuringALongRefreshStopsWithinASecondAndSleepsThePanel)
{
    // With life-like timing on the real clock the first (full) refresh keeps busy high for
    // 15 s from its redraw, which the trace shows as it happens: the signal lands in the
    // middle of the busy wait however slowly the machine got there.
    double sent_at = -1;
    const fs::path trace = fs::path(scratch_dir()) / "clock-sigterm" / "trace.txt";
    ProgramRun run = run_clock("sigterm", {"--start", "08:00:00"},
                               {"EPD_SIM_CLOCK=real", "EPD_SIM_TIMING=lifelike"},
                               signal_when(
                                   SIGTERM, [trace](const ProcessResult &) {
                                       return read_file(trace.string()).find("# redraw 1:") != std::string::npos;
                                   },
                                   &sent_at));
    ASSERT_FALSE(run.process.timed_out);
    ASSERT_GE(sent_at, 0);
    EXPECT_EQ(run.process.exit_status, 0) << run.process.err;
    // A second of grace; the rest of the bound is room for a loaded machine, far below the
    // 14 s the refresh had left.
    EXPECT_LT(run.process.seconds - sent_at, 4.0);
    EXPECT_EQ(times_printed(run.process.out), std::vector<std::string>{}) << "the cut refresh is not shown";
    EXPECT_NE(run.process.out.find("still busy when asked to stop"), std::string::npos) << run.process.out;
    EXPECT_EQ(last_line(run.process.out), "stopped; the panel is asleep and released");
    // A reset pulse ends the refresh, then deep sleep; nothing was sent while busy.
    EXPECT_EQ(wire_after_last_busy_read(run.trace), (std::vector<std::string>{"rst 0", "rst 1", "C10", "D01"}));
    EXPECT_EQ(finding_in(run.trace), "") << "nothing sent while busy";
    expect_asleep_and_released(run.trace);
}

// The stop signals themselves, in a child process of the test's: a second signal within a
// second of the first (timeout(1) sends one to the process and one to its group) changes
// nothing; any of the three a second or more later ends the program at once.
int child_status_after(const std::function<void()> &signals)
{
    const pid_t pid = fork();
    if (pid == 0) {
        clock_signals_install();
        signals();
        _exit(clock_stop_requested() ? 0 : 3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST(ClockSignals, ASecondSignalEndsItOnlyFromASecondOn)
{
    const int twice_at_once = child_status_after([] {
        raise(SIGTERM);
        raise(SIGTERM);
        raise(SIGINT);
    });
    EXPECT_TRUE(WIFEXITED(twice_at_once) && WEXITSTATUS(twice_at_once) == 0)
        << "status " << twice_at_once;

    for (int second : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(second);
        const int later = child_status_after([second] {
            raise(SIGTERM);
            usleep(1100 * 1000);
            raise(second);
        });
        EXPECT_TRUE(WIFSIGNALED(later) && WTERMSIG(later) == second) << "status " << later;
    }
}

TEST(Clock, SigintWhileWaitingEndsWithinASecond)
{
    double sent_at = -1;
    ProgramRun run = run_clock("sigint", {}, {"EPD_SIM_CLOCK=real"},
                               signal_when(
                                   SIGINT, [](const ProcessResult &p) {
                                       return times_printed(p.out).size() >= 2;
                                   },
                                   &sent_at));
    ASSERT_FALSE(run.process.timed_out);
    ASSERT_GE(sent_at, 0);
    EXPECT_EQ(run.process.exit_status, 0) << run.process.err;
    // No sleep is longer than a second, so the stop is seen within one; the rest of the
    // bound is room for a loaded machine.
    for (const auto &line : lines_of(run.trace)) {
        if (line.rfind("lguSleep(", 0) == 0) {
            ASSERT_LE(std::stod(line.substr(9)), 1.0) << line;
        }
    }
    EXPECT_LT(run.process.seconds - sent_at, 3.0);
    const auto times = times_printed(run.process.out);
    EXPECT_GE(times.size(), 2u);
    EXPECT_LE(times.size(), 3u);
    EXPECT_EQ(last_line(run.process.out), "stopped; the panel is asleep and released");
    expect_frames_show(run, times);
    expect_asleep_and_released(run.trace);
}

}  // namespace
