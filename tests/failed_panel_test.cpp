// Every program that drives the panel, as a user runs it, when the panel stops answering:
// after the first busy wait that fails, nothing more goes out but one attempt to put the
// panel to sleep (a reset pulse, then deep sleep), and the program exits 1. And what every
// program promises about its standard output and its arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process.h"
#include "support/program_frames.h"

namespace {

struct Program {
    const char *name;
    std::vector<std::string> argv;
};

const Program kPanelPrograms[] = {
    {"demo", {EPD_DEMO_PATH}},
    {"clock", {EPD_CLOCK_PATH, "--start", "12:00:00", "--updates", "3"}},
    {"show_picture", {SHOW_PICTURE_PATH}},
    {"selftest", {EPD_SELFTEST_PATH}},
    {"hello_c", {HELLO_C_PATH}},
    {"hello_cxx", {HELLO_CXX_PATH}},
};

const char *const kSilentFaults[] = {"no-panel", "busy-stuck", "busy-read"};

int findings_in(const std::string &trace)
{
    int count = 0;
    for (const auto &line : lines_of(trace)) {
        count += line.rfind("# finding", 0) == 0;
    }
    return count;
}

TEST(FailedPanel, EveryProgramStopsTalkingButForOneLastSleep)
{
    const std::vector<std::string> last_sleep = {"rst 0", "rst 1", "C10", "D01"};
    for (const Program &program : kPanelPrograms) {
        for (const char *fault : kSilentFaults) {
            SCOPED_TRACE(std::string(program.name) + " with " + fault);
            const ProgramRun run = run_program(std::string(program.name) + "-" + fault,
                                               program.argv, {std::string("EPD_SIM_FAULT=") + fault});
            ASSERT_FALSE(run.process.timed_out);
            EXPECT_EQ(run.process.exit_status, 1) << run.process.out << run.process.err;
            EXPECT_EQ(wire_after_last_busy_read(run.trace), last_sleep);
            expect_hardware_released(run.trace);
            EXPECT_TRUE(run.frames.empty()) << "no refresh was triggered after the failed wait";
            // A stuck controller takes the last sleep while busy, once; nothing else is
            // sent into it.
            EXPECT_LE(findings_in(run.trace), std::string(fault) == "busy-stuck" ? 2 : 0)
                << run.trace.substr(run.trace.find("# finding"), 400);
        }
    }
}

TEST(FailedPanel, TheDemoSkipsItsPausesWhenNothingWasShown)
{
    for (const char *fault : {"no-panel", "busy-read", "spi-open"}) {
        SCOPED_TRACE(fault);
        const ProgramRun run = run_program(std::string("demo-pauses-") + fault, {EPD_DEMO_PATH},
                                           {std::string("EPD_SIM_FAULT=") + fault});
        EXPECT_EQ(run.process.exit_status, 1);
        EXPECT_EQ(run.trace.find("lguSleep(3.000000)"), std::string::npos);
        EXPECT_EQ(last_line(run.process.out), "end");
    }
}

// A program whose standard output is lost has not done what it was asked: exit 1, with a
// line on standard error. /dev/full takes no byte.
TEST(ProgramOutput, LostStandardOutputIsAFailure)
{
    const std::vector<Program> runs = {
        {"demo", {EPD_DEMO_PATH}},
        {"demo-help", {EPD_DEMO_PATH, "--help"}},
        {"clock", {EPD_CLOCK_PATH, "--start", "12:00:00", "--updates", "2"}},
        {"clock-help", {EPD_CLOCK_PATH, "--help"}},
        {"selftest", {EPD_SELFTEST_PATH}},
        {"selftest-help", {EPD_SELFTEST_PATH, "--help"}},
        {"show_picture", {SHOW_PICTURE_PATH}},
        {"show_picture-help", {SHOW_PICTURE_PATH, "--help"}},
        {"img2epd-help", {IMG2EPD_PATH, "--help"}},
        {"hello_c-help", {HELLO_C_PATH, "--help"}},
        {"hello_cxx-help", {HELLO_CXX_PATH, "--help"}},
    };
    for (const Program &program : runs) {
        SCOPED_TRACE(program.name);
        std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full"};
        argv.insert(argv.end(), program.argv.begin(), program.argv.end());
        const ProgramRun run = run_program(std::string("full-") + program.name, argv);
        EXPECT_EQ(run.process.exit_status, 1) << run.process.err;
        if (std::string(program.name).rfind("hello", 0) != 0) {  // the examples stay short
            EXPECT_NE(run.process.err.find("standard output"), std::string::npos) << run.process.err;
        }
    }
}

TEST(ProgramOutput, TheHelloExamplesTakeNoArguments)
{
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {{{"--help"}, 0}, {{"-h"}, 0}, {{"now"}, 2}, {{"--verbose"}, 2}, {{"--help", "x"}, 2}};
    for (const char *path : {HELLO_C_PATH, HELLO_CXX_PATH}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(path) + " " + c.args.front());
            std::vector<std::string> argv = {path};
            argv.insert(argv.end(), c.args.begin(), c.args.end());
            const ProgramRun run = run_program("hello-args", argv);
            EXPECT_EQ(run.process.exit_status, c.status);
            EXPECT_EQ((c.status == 0 ? run.process.out : run.process.err).rfind("usage: hello_", 0), 0u);
            EXPECT_EQ(run.trace, "") << "the panel is left alone";
        }
    }
}

}  // namespace
