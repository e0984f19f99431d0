// What a panel says while it refreshes, and how long it waits: a progress call as each
// refresh that redraws the glass begins and ends, for the core's panels and the classic
// calls; the short limit of every wait that is not for a refresh, so a missing panel is
// reported within about a second; and the programs' progress lines, on a terminal or when
// asked, never on standard output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "2in13_epd.h"
#include "emulated_panel.h"
#include "epd_commands.h"
#include "epd_core.h"
#include "epd_sim.h"
#include "support/panel_fixture.h"
#include "support/process.h"
#include "support/scratch.h"

namespace {

struct Said {
    int stage;
    int refresh;
    std::string name;
    uint32_t expected_ms;
    uint32_t elapsed_ms;
    int error;
};

void record(void *context, const EpdProgress *p)
{
    static_cast<std::vector<Said> *>(context)->push_back(
        {p->stage, p->refresh, p->name, p->expected_ms, p->elapsed_ms, p->error});
}

// An emulated panel with a real panel's busy periods (15 s full, 2 s fast, 0.6 s partial)
// on its virtual clock, and a core panel over it.
struct LifelikePanel {
    epd_sim::EmulatedPanel emulated{settings()};
    EpdPanel *panel = nullptr;
    EpdCanvas *canvas = nullptr;

    static EpdEmulatorSettings settings(unsigned faults = 0)
    {
        EpdEmulatorSettings s = epd_sim::EmulatedPanel::defaults();
        s.lifelike = 1;
        s.faults = faults;
        return s;
    }
    explicit LifelikePanel(unsigned faults = 0) : emulated(settings(faults))
    {
        const EpdBus bus = emulated.bus();
        EXPECT_EQ(epd_panel_open_bus(&bus, &panel), 0);
        EXPECT_EQ(epd_canvas_new(250, 122, EPD_LANDSCAPE, &canvas), 0);
    }
    ~LifelikePanel()
    {
        epd_canvas_free(canvas);
        epd_panel_free(panel);
    }
};

// Each refresh kind is said as it begins, with how long a real panel takes, and as its
// wait ends, with how long it took; the waveform loads of the fast set-up redraw nothing
// and say nothing.
TEST(PanelProgress, EachRefreshIsSaidAsItBeginsAndEnds)
{
    LifelikePanel p;
    std::vector<Said> said;
    ASSERT_EQ(epd_panel_set_progress(p.panel, record, &said), 0);
    ASSERT_EQ(epd_panel_show(p.panel, p.canvas, EPD_FULL, nullptr), 0);
    ASSERT_EQ(epd_panel_show(p.panel, p.canvas, EPD_FAST, nullptr), 0);
    ASSERT_EQ(epd_panel_show(p.panel, p.canvas, EPD_BASE, nullptr), 0);
    ASSERT_EQ(epd_panel_show(p.panel, p.canvas, EPD_PARTIAL, nullptr), 0);

    const struct {
        int refresh;
        const char *name;
        uint32_t expected_ms;
    } kinds[] = {{EPD_FULL, "full refresh", 15000},
                 {EPD_FAST, "fast refresh", 2000},
                 {EPD_BASE, "base refresh", 15000},
                 {EPD_PARTIAL, "partial refresh", 600}};
    ASSERT_EQ(said.size(), 8u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(kinds[i].name);
        const Said &start = said[2 * i], &end = said[2 * i + 1];
        EXPECT_EQ(start.stage, EPD_PROGRESS_START);
        EXPECT_EQ(end.stage, EPD_PROGRESS_END);
        for (const Said *s : {&start, &end}) {
            EXPECT_EQ(s->refresh, kinds[i].refresh);
            EXPECT_EQ(s->name, kinds[i].name);
            EXPECT_EQ(s->expected_ms, kinds[i].expected_ms);
        }
        EXPECT_EQ(start.elapsed_ms, 0u);
        // The emulated panel is busy for as long as a real one; the wait polls every few ms.
        EXPECT_GE(end.elapsed_ms, kinds[i].expected_ms);
        EXPECT_LE(end.elapsed_ms, kinds[i].expected_ms + 20);
        EXPECT_EQ(end.error, 0);
    }

    ASSERT_EQ(epd_panel_set_progress(p.panel, nullptr, &said), 0);
    ASSERT_EQ(epd_panel_show(p.panel, p.canvas, EPD_FULL, nullptr), 0);
    EXPECT_EQ(said.size(), 8u) << "said after it was turned off";
    EXPECT_EQ(epd_panel_set_progress(nullptr, record, &said), EPD_E_ARGUMENT);
}

// A refresh whose wait runs out ends with the failure; the waits before it, for the
// set-up, kept to the short limit and passed.
TEST(PanelProgress, ARefreshThatRunsOutEndsWithItsFailureAfterItsOwnLimit)
{
    LifelikePanel p;
    std::vector<Said> said;
    epd_panel_set_progress(p.panel, record, &said);
    ASSERT_EQ(epd_panel_set_busy_timeout(p.panel, 5000), 0);
    EXPECT_EQ(epd_panel_show(p.panel, p.canvas, EPD_FULL, nullptr), EPD_E_NOT_ANSWERING);
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[1].stage, EPD_PROGRESS_END);
    EXPECT_EQ(said[1].error, EPD_E_NOT_ANSWERING);
    EXPECT_GE(said[1].elapsed_ms, 5000u);
    EXPECT_LE(said[1].elapsed_ms, 5010u);
    EXPECT_EQ(epd_panel_failed_wait_ms(p.panel), 5000u);
}

// A panel that never lowers busy is given up at the first wait after its reset, a second
// on, not after the minute a cold refresh may take; a working one still gets the minute.
TEST(PanelProgress, AMissingPanelIsGivenUpWithinASecond)
{
    for (unsigned fault : {EPD_EMULATOR_FAULT_NO_PANEL, EPD_EMULATOR_FAULT_BUSY_STUCK}) {
        SCOPED_TRACE(fault);
        LifelikePanel p(fault);
        std::vector<Said> said;
        epd_panel_set_progress(p.panel, record, &said);
        EXPECT_EQ(epd_panel_show(p.panel, p.canvas, EPD_FULL, nullptr), EPD_E_NOT_ANSWERING);
        EXPECT_EQ(epd_panel_failed_wait_ms(p.panel), 1000u);
        // The reset pulse (20 ms), then a second of polling.
        EXPECT_GE(p.emulated.clock_ms(), 1000u);
        EXPECT_LE(p.emulated.clock_ms(), 1040u);
        EXPECT_TRUE(said.empty()) << "no refresh began";
    }
    LifelikePanel working;
    EXPECT_EQ(epd_panel_failed_wait_ms(working.panel), 0u);
    ASSERT_EQ(epd_panel_set_busy_timeout(working.panel, 20000), 0);
    EXPECT_EQ(epd_panel_show(working.panel, working.canvas, EPD_FULL, nullptr), 0)
        << "the 15 s refresh waits under its own limit";
}

class ClassicProgress : public PanelTest {
protected:
    void TearDown() override
    {
        EPD_Set_Progress(nullptr, nullptr);
        PanelTest::TearDown();
    }
};

// The classic calls say the same, whether the refresh comes from a transfer, a window or
// an option sent by hand; the call stays set through a new EPD_GPIO_Init.
TEST_F(ClassicProgress, TheClassicCallsSayTheirRefreshes)
{
    epd_sim::Config config;
    config.timing = epd_sim::Timing::Lifelike;
    start(config);
    std::vector<Said> said;
    EPD_Set_Progress(record, &said);
    EPD_HW_Init();
    EPD_WhiteScreen_White();
    {
        OutputCapture quiet(1);
        EPD_GPIO_Init();
    }
    EPD_HW_Init_Fast();
    Epaper_Write_Command(kDisplayUpdateControl2);
    Epaper_Write_Data(kUpdateFast);
    Epaper_Write_Command(kMasterActivation);
    Epaper_READBUSY();
    const uint8_t window[4 * 8] = {};
    EPD_Dis_Part(0, 0, window, 8, 32);
    ASSERT_FALSE(EPD_Failed());

    std::vector<std::string> names;
    for (const Said &s : said) names.push_back((s.stage == EPD_PROGRESS_START ? "start " : "end ") + s.name);
    EXPECT_EQ(names, (std::vector<std::string>{"start full refresh", "end full refresh",
                                               "start fast refresh", "end fast refresh",
                                               "start partial refresh", "end partial refresh"}));
}

// The classic message names the limit that ran out: a second for a panel that does not
// answer its reset, the refresh's own limit for a refresh.
TEST_F(ClassicProgress, TheClassicMessageNamesTheLimitThatRanOut)
{
    epd_sim::Config missing;
    missing.faults = epd_sim::kNoPanel;
    start(missing);
    std::string said;
    {
        OutputCapture printed(1);
        EPD_HW_Init();
        said = printed.take();
    }
    EXPECT_NE(said.find("e-Paper did not answer: busy (GPIO 24) stayed high for 1000 ms;"), std::string::npos) << said;
    EXPECT_LT(epd_sim::clock_ns(), 1100000000) << "given up a second after the reset";

    epd_sim::Config slow;
    slow.timing = epd_sim::Timing::Lifelike;
    start(slow);
    EPD_Set_Busy_Timeout(5000);
    EPD_HW_Init();
    {
        OutputCapture printed(1);
        EPD_Update();  // 15 s
        said = printed.take();
    }
    EXPECT_NE(said.find("stayed high for 5000 ms;"), std::string::npos) << said;
}

// Runs `argv` with standard error on a terminal of its own; what it printed there.
std::string run_on_a_terminal(const std::vector<std::string> &argv_given, const std::vector<std::string> &env,
                              const std::string &cwd)
{
    const std::vector<std::string> argv = as_started(argv_given);
    int terminal = -1, side = -1;
    if (openpty(&terminal, &side, nullptr, nullptr, nullptr) != 0) return "openpty failed";
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(side, STDERR_FILENO);
        if (chdir(cwd.c_str()) != 0) _exit(126);
        for (const std::string &e : env) putenv(const_cast<char *>(e.c_str()));
        std::vector<char *> args;
        for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(side);
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(terminal, buffer, sizeof buffer);
        if (n <= 0) break;  // EIO once the program has closed its side
        text.append(buffer, size_t(n));
    }
    close(terminal);
    int status = 0;
    waitpid(pid, &status, 0);
    return text;
}

// The demo says each refresh on a terminal, and under a pipe only when asked; its
// standard output stays its six lines either way.
TEST(ProgressLines, OnATerminalOrWhenAskedAndNeverOnStandardOutput)
{
    const std::string dir = scratch_dir();
    const std::vector<std::string> env = {"EPD_SIM_FRAMES=off", "EPD_SIM_CLOCK=virtual",
                                          "EPD_SIM_TIMING=lifelike"};
    const std::string lines =
        "epd_demo: full refresh, about 15 s\n"
        "epd_demo: full refresh done in 15.0 s\n";
    const std::string six =
        "2.13inch epaper demo\r\nopen pi gpiochip\nInit gpio for lgpio\r\nout of counting\n"
        "NewImage:BlackImage and RedImage\r\nend\n";

    const ProcessResult piped = run_process({EPD_DEMO_PATH}, env, dir);
    EXPECT_EQ(piped.exit_status, 0);
    EXPECT_EQ(piped.out, six);
    EXPECT_EQ(piped.err, "") << "quiet under a pipe";

    const ProcessResult asked = run_process({EPD_DEMO_PATH, "--progress"}, env, dir);
    EXPECT_EQ(asked.exit_status, 0);
    EXPECT_EQ(asked.out, six);
    EXPECT_EQ(asked.err, lines + lines + lines);

    // A terminal turns line feeds into carriage return and line feed.
    std::string on_terminal;
    for (char c : lines + lines + lines) on_terminal += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::string said = run_on_a_terminal({EPD_DEMO_PATH}, env, dir);
    if (said == "openpty failed") GTEST_SKIP() << "no pseudo-terminal here (is /dev/pts mounted?)";
    EXPECT_EQ(said, on_terminal);
}

}  // namespace
