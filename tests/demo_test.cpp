// The demo as a user runs it: a separate process on the emulator, judged by its standard
// output, exit status, the pictures it leaves and the trace of what it did on the wire.
#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "epd_sim.h"
#include "support/process.h"
#include "support/program_frames.h"
#include "support/scratch.h"

namespace fs = std::filesystem;

namespace {

// The emulator answers as a Pi 4 unless told otherwise.
std::string chip_line()
{
    return "open pi gpiochip\n";
}

int lines_with(const std::string &text, const std::string &part)
{
    int count = 0;
    for (const auto &line : lines_of(text)) {
        count += line.find(part) != std::string::npos;
    }
    return count;
}

ProgramRun run_demo(const std::string &name, const std::string &faults = "",
                    const std::vector<std::string> &more_env = {})
{
    std::vector<std::string> env = {"EPD_SIM_FAULT=" + faults};
    env.insert(env.end(), more_env.begin(), more_env.end());
    return run_program("demo-" + name, {EPD_DEMO_PATH}, env);
}

TEST(Demo, RunsTheWholeSequenceOnAWorkingPanel)
{
    ProgramRun run = run_demo("working");
    ASSERT_FALSE(run.process.timed_out);
    EXPECT_EQ(run.process.out, "2.13inch epaper demo\r\n" + chip_line() +
                                   "Init gpio for lgpio\r\n"
                                   "out of counting\n"
                                   "NewImage:BlackImage and RedImage\r\n"
                                   "end\n");
    EXPECT_EQ(run.process.exit_status, 0) << run.process.err;
    EXPECT_EQ(lines_with(run.trace, "lguSleep(3.000000)"), 2) << "two 3-second pauses";
    EXPECT_EQ(run.trace.find("# finding"), std::string::npos) << run.trace.substr(run.trace.find("# finding"), 300);
    expect_hardware_released(run.trace);
    // The trace says what each refresh was, by name.
    for (int redraw = 1; redraw <= 3; redraw++) {
        const std::string line = "# redraw " + std::to_string(redraw) + ": full refresh (0xF7)\n";
        EXPECT_NE(run.trace.find(line), std::string::npos) << line;
    }

    // A white clear, the test picture, a white clear.
    ASSERT_EQ(run.frames.size(), 3u);
    const Picture white(size_t(250 * 122), epd_sim::Colour::White);
    for (size_t frame : {0, 2}) {
        EXPECT_EQ(differences(run.frames[frame], white), "") << "frame " << frame + 1;
    }
    EXPECT_TRUE(fs::exists(fs::path(run.dir) / "frames" / "latest.png"));

    // The picture, pixel for pixel against the golden one (scripts/update-golden.sh).
    std::vector<epd_sim::Colour> golden;
    ASSERT_TRUE(epd_sim::read_png(EPD_SOURCE_DIR "/tests/golden/demo-picture.png", golden));
    EXPECT_EQ(differences(run.frames[1], golden), "") << "see " << run.dir << "/frames";
}

// The whole program on every labelled board the emulator answers as: the header's chip is
// found by its label, and the panel works the same.
TEST(Demo, RunsOnEveryBoard)
{
    for (epd_sim::Board board : epd_sim::all_boards()) {
        const epd_sim::BoardProfile &profile = epd_sim::board_profile(board);
        if (profile.chips.front().label.empty()) {
            continue;  // without labels the host's own cpuinfo decides
        }
        SCOPED_TRACE(profile.name);
        ProgramRun run = run_demo(std::string("board-") + profile.name, "",
                                  {std::string("EPD_SIM_BOARD=") + profile.name});
        bool rp1 = false;
        for (const epd_sim::Chip &chip : profile.chips) {
            rp1 = rp1 || (chip.header && chip.label == "pinctrl-rp1");
        }
        const auto out = lines_of(run.process.out);
        ASSERT_GE(out.size(), 2u);
        EXPECT_EQ(out[1], rp1 ? "open pi 5 gpiochip" : "open pi gpiochip");
        EXPECT_EQ(run.process.exit_status, 0) << run.process.out;
        EXPECT_EQ(run.trace.find("# finding"), std::string::npos);
    }
}

struct FaultCase {
    const char *name;
    const char *fault;
    const char *says;  // part of what the demo prints about it
    bool link_down;    // nothing may go out on SPI or the lines
    std::vector<std::string> env = {};
};

class DemoFault : public testing::TestWithParam<FaultCase> {};

TEST_P(DemoFault, EndsReleasesTheHardwareAndExitsOne)
{
    const FaultCase &c = GetParam();
    ProgramRun run = run_demo(c.name, c.fault, c.env);
    ASSERT_FALSE(run.process.timed_out) << "must end in bounded time";
    const auto out = lines_of(run.process.out);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front(), "2.13inch epaper demo\r");
    EXPECT_EQ(out.back(), "end");
    EXPECT_NE(run.process.out.find(c.says), std::string::npos) << run.process.out;
    EXPECT_EQ(run.process.exit_status, 1);
    expect_hardware_released(run.trace);
    if (c.link_down) {
        EXPECT_EQ(run.trace.find("lgSpiWrite("), std::string::npos) << "garbage on the bus";
        EXPECT_EQ(run.trace.find("lgGpioWrite("), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DemoFault,
    testing::Values(FaultCase{"chip_open", "chip-open", "gpiochip0 open failed", true},
                    FaultCase{"spi_open", "spi-open", "lgpio lib init failed! \r", true},
                    FaultCase{"line_held", "", "GPIO 25 could not be claimed (GPIO busy)", true, {"EPD_SIM_HELD=25"}},
                    FaultCase{"busy_read", "busy-read", "could not be read (bad GPIO read)", false},
                    // Waits out the busy limit once; every later wait fails at once.
                    FaultCase{"no_panel", "no-panel", "did not answer", false}),
    [](const testing::TestParamInfo<FaultCase> &info) { return std::string(info.param.name); });

// Each line shows as it is printed, under a pipe too: a run stopped during its first
// 3-second pause (on the real clock) has already said what it did.
TEST(Demo, PrintsEachLineAtOnceUnderAPipe)
{
    const fs::path dir = fs::path(scratch_dir()) / "demo-pipe";
    fs::create_directories(dir);
    ProcessResult stopped = run_process(
        {EPD_DEMO_PATH}, {"EPD_SIM_FRAMES=off", "EPD_SIM_CLOCK=real"}, dir.string(), 1.5);
    EXPECT_TRUE(stopped.timed_out);
    EXPECT_EQ(stopped.out, "2.13inch epaper demo\r\n" + chip_line() +
                               "Init gpio for lgpio\r\nout of counting\n");
}

// SIGTERM in the middle of a refresh (life-like timing: 15 s of busy) or SIGINT in the
// pause after one: the demo skips what is left, ends with the panel asleep and released,
// prints what it always prints, and then ends by the signal.
TEST(Demo, AStopSignalEndsTheRunWithThePanelAsleep)
{
    struct Case {
        int signal;
        const char *when;  // what the trace shows once the moment has come
        const char *timing;
    };
    const std::string head = "2.13inch epaper demo\r\n" + chip_line() + "Init gpio for lgpio\r\nout of counting\n";
    for (const Case c : {Case{SIGTERM, "# redraw 1:", "lifelike"}, Case{SIGINT, "lguSleep(3.000000)", "short"}}) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + " after " + c.when);
        const std::string tag = std::string("demo-stop-") + c.timing;
        const fs::path trace = fs::path(scratch_dir()) / tag / "trace.txt";
        double sent_at = -1;
        ProgramRun run = run_program(tag, {EPD_DEMO_PATH}, {"EPD_SIM_CLOCK=real", std::string("EPD_SIM_TIMING=") + c.timing},
                                     [&](pid_t pid, const ProcessResult &so_far) {
                                         if (sent_at < 0 && read_file(trace.string()).find(c.when) != std::string::npos) {
                                             sent_at = so_far.seconds;
                                             kill(pid, c.signal);
                                         }
                                     });
        ASSERT_FALSE(run.process.timed_out);
        ASSERT_GE(sent_at, 0);
        EXPECT_EQ(run.process.exit_status, -1) << "ended by the signal: " << run.process.err;
        // A second for the wait to give up, three at most for a pause under way; the rest is
        // room for a loaded machine, far below the 14 s the refresh had left.
        EXPECT_LT(run.process.seconds - sent_at, 6.0);
        int redraws = 0;
        for (size_t at = 0; (at = run.trace.find("# redraw ", at)) != std::string::npos; at++) redraws++;
        EXPECT_EQ(redraws, 1) << "no refresh after the stop";
        const std::vector<std::string> out = lines_of(run.process.out);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(run.process.out.substr(0, head.size()), head);
        EXPECT_EQ(out.back(), "end");
        const std::vector<std::string> wire = wire_after_last_busy_read(run.trace);
        ASSERT_GE(wire.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(wire.end() - 2, wire.end()), (std::vector<std::string>{"C10", "D01"}))
            << "deep sleep is the last thing the panel gets";
        EXPECT_EQ(run.trace.find("# finding"), std::string::npos) << "nothing sent while busy";
        expect_hardware_released(run.trace);
    }
}

}  // namespace
