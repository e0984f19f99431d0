// The controller object on its own, with no lgpio call and no emulator state: bytes with the
// data/command level, reset levels and a clock the test keeps, redraws, findings and trace
// lines through its hooks.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "epd_commands.h"
#include "panel_controller.h"
#include "variants.h"

namespace {

using epd_sim::Colour;
using epd_sim::PanelController;

// Times passed to the controller are int64_t nanoseconds, so a test writes 4 ms as 4 * kMs.
constexpr int64_t kMs = 1000000;

// A host wired straight to the controller, with its own clock and what the hooks reported.
struct Host {
    std::vector<std::string> findings;
    std::vector<std::string> trace;
    std::vector<int64_t> redraw_times;
    // Moves on only when a test or wait_idle() adds to it. The bytes sent by one cmd() therefore
    // all carry the same time, and a busy period cannot run out by itself between two calls.
    int64_t now = 0;
    int64_t redraw_takes = 0;  // how long the redrawn hook pretends to work
    // Declared last, so the vectors and the clock that its hooks write to exist before it is built
    // and outlive it.
    PanelController panel;

    explicit Host(PanelController::Settings settings = {}, bool tracing = false)
        : panel(settings, hooks(tracing)) {}

    // The lambdas keep a pointer to this Host. A copied or moved Host would have hooks that still
    // report into the old one, so each test uses its Host where it was made.
    PanelController::Hooks hooks(bool tracing)
    {
        PanelController::Hooks h;
        h.finding = [this](const std::string &text) { findings.push_back(text); };
        if (tracing) h.trace = [this](const std::string &line) { trace.push_back(line); };
        // The returned time is when the hook's work ended, and the controller starts the busy
        // period from there. With redraw_takes at 0 that is the moment of the redraw itself.
        h.redrawn = [this](const PanelController &, int64_t at) {
            redraw_times.push_back(at);
            return at + redraw_takes;
        };
        return h;
    }

    // The code byte goes out at the command level and its parameters at the data level, as the
    // data/command line would mark them.
    void cmd(uint8_t code, std::initializer_list<uint8_t> data = {})
    {
        panel.byte(code, false, now);
        for (uint8_t b : data) panel.byte(b, true, now);
    }
    // Sends more data for the command sent last, so a cmd() must come before it.
    void data(const std::vector<uint8_t> &bytes)
    {
        for (uint8_t b : bytes) panel.byte(b, true, now);
    }
    // Advances the clock until busy falls; false if it stays high for a minute.
    bool wait_idle()
    {
        // Steps one millisecond at a time, so the clock may end up to 1 ms past the real end of
        // busy. The limit leaves ample room for the longest refresh tested here, 15 s.
        for (int ms = 0; panel.busy(now); ++ms) {
            if (ms > 60000) return false;
            now += kMs;
        }
        return true;
    }
    // Two commands are needed: the first stores which update steps to run, the second starts them.
    // It returns with the controller still busy, so call wait_idle() before sending anything else,
    // or the checker reports it.
    void refresh(uint8_t option)
    {
        cmd(kDisplayUpdateControl2, {option});
        cmd(kMasterActivation);
    }
    // Fills both RAMs from the start, X and Y incrementing over the whole RAM.
    void write_rams(const std::vector<uint8_t> &black_white, const std::vector<uint8_t> &red)
    {
        cmd(kDataEntryMode, {kXIncrementYIncrement});
        cmd(kRamXWindow, {0, epd_sim::kRamBytesPerRow - 1});
        // Row numbers go low byte first: the last row, 295 (0x127), is sent as 0x27, 0x01.
        cmd(kRamYWindow, {0, 0, (epd_sim::kRamRows - 1) & 0xFF, (epd_sim::kRamRows - 1) >> 8});
        cmd(kRamXCounter, {0});
        cmd(kRamYCounter, {0, 0});
        cmd(kWriteRamBlackWhite);
        data(black_white);
        // The first plane's bytes have moved the counters, so they are set again to make the red
        // plane start at the same byte as the black/white one.
        cmd(kRamXCounter, {0});
        cmd(kRamYCounter, {0, 0});
        cmd(kWriteRamRed);
        data(red);
    }
};

TEST(PanelController, RamWritesAndAFullRefreshReachTheGlassThroughTheRedrawHook)
{
    Host host;
    // Row 0: the first 8 columns black, the next 8 red (and black beneath), the rest white.
    host.cmd(kRamXCounter, {0});
    host.cmd(kRamYCounter, {0, 0});
    // Each data byte covers eight columns and moves X on by one, so these two clear columns 0 to
    // 15.
    host.cmd(kWriteRamBlackWhite, {0x00, 0x00});
    // X counts bytes, not pixels: 1 means columns 8 to 15.
    host.cmd(kRamXCounter, {1});
    host.cmd(kRamYCounter, {0, 0});
    host.cmd(kWriteRamRed, {0xFF});
    EXPECT_EQ(host.panel.ram_byte(kWriteRamBlackWhite, 0, 0), 0x00);
    EXPECT_EQ(host.panel.ram_byte(kWriteRamRed, 1, 0), 0xFF);
    // Writing RAM leaves the glass alone until an activation.
    EXPECT_EQ(host.panel.redraws(), 0);

    host.now = 50 * kMs;
    host.refresh(kUpdateFull);
    ASSERT_EQ(host.redraw_times, std::vector<int64_t>{50 * kMs});
    EXPECT_EQ(host.panel.redraws(), 1);
    EXPECT_EQ(host.panel.shown(0, 0), Colour::Black);
    EXPECT_EQ(host.panel.shown(7, 0), Colour::Black);
    // Both planes are set here, black beneath red, and red wins.
    EXPECT_EQ(host.panel.shown(8, 0), Colour::Red);
    EXPECT_EQ(host.panel.shown(15, 0), Colour::Red);
    // This column and row 1 were not written, so they also check that a new controller's RAM shows
    // as white.
    EXPECT_EQ(host.panel.shown(16, 0), Colour::White);
    EXPECT_EQ(host.panel.shown(0, 1), Colour::White);
    EXPECT_TRUE(host.findings.empty());

    // An update option without the display step redraws nothing.
    host.wait_idle();
    host.refresh(kLoadWaveform);
    EXPECT_EQ(host.panel.redraws(), 1);
}

TEST(PanelController, BusyLastsByUpdateOptionAndTimingOnTheCallersClock)
{
    struct Case {
        uint8_t option;
        epd_sim::Timing timing;
        int64_t busy_ms;
    };
    const Case cases[] = {
        {kUpdateFull, epd_sim::Timing::Short, 3},
        {kUpdateFull, epd_sim::Timing::Lifelike, 15000},
        {kUpdateFast, epd_sim::Timing::Lifelike, 2000},
        {kUpdatePartial, epd_sim::Timing::Lifelike, 600},
        {kLoadTemperatureAndWaveform, epd_sim::Timing::Lifelike, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "option " << int(c.option) << " busy " << c.busy_ms);
        Host host({c.timing, epd_sim::kNoVariant});
        // Starting away from zero shows that busy is counted from the activation and not from the
        // clock's origin.
        host.now = 1000 * kMs;
        host.refresh(c.option);
        // The end of busy is exclusive. For the first case, activated at 1000 ms, busy is still
        // high one nanosecond before 1003 ms and low at 1003 ms.
        EXPECT_TRUE(host.panel.busy(host.now + c.busy_ms * kMs - 1));
        EXPECT_FALSE(host.panel.busy(host.now + c.busy_ms * kMs));
    }
    // Busy counts from when the redraw hook is done, so a slow picture writer on a real
    // clock never hides it.
    Host slow;
    slow.redraw_takes = 40 * kMs;
    slow.refresh(kUpdateFull);
    // The hook ends at 40 ms and the short full refresh adds 3 ms, so busy falls at 43 ms. Counted
    // from the activation it would have been over at 3 ms.
    EXPECT_TRUE(slow.panel.busy(42 * kMs));
    EXPECT_FALSE(slow.panel.busy(43 * kMs));
}

TEST(PanelController, ResetLineWakesFromDeepSleepAndTheCheckerTimesThePulse)
{
    Host host;
    host.cmd(kDeepSleepMode, {kEnterDeepSleep});
    EXPECT_TRUE(host.panel.asleep());
    EXPECT_TRUE(host.panel.busy(host.now));
    host.cmd(kSoftwareReset);  // ignored, and said once
    host.cmd(kSoftwareReset);
    ASSERT_EQ(host.findings.size(), 1u);
    EXPECT_EQ(host.findings[0], "software reset (0x12) in deep sleep (ignored until a hardware reset)");

    host.now += 200 * kMs;
    host.panel.reset_level(0, host.now);
    EXPECT_TRUE(host.panel.in_reset());
    EXPECT_FALSE(host.panel.busy(host.now)) << "a controller held in reset drives busy low";
    host.cmd(kRamXCounter, {3});
    // Shorter than the 10 ms the checker wants, yet the pulse still wakes the controller: it is
    // reported, not refused.
    host.now += 4 * kMs;
    host.panel.reset_level(1, host.now);
    EXPECT_FALSE(host.panel.asleep());
    EXPECT_TRUE(host.panel.busy(host.now + 2 * kMs - 1));
    EXPECT_FALSE(host.panel.busy(host.now + 2 * kMs));
    // 5 ms is past the 2 ms of busy after a reset but short of the 10 ms wait, so the next command
    // draws the finding about the wait and not one about busy.
    host.now += 5 * kMs;
    host.cmd(kRamXCounter, {3});
    // The whole list is compared, so an extra, repeated or reordered finding fails too.
    EXPECT_EQ(host.findings, (std::vector<std::string>{
                                 "software reset (0x12) in deep sleep (ignored until a hardware reset)",
                                 "RAM X counter (0x4E) while the reset line holds the controller in reset",
                                 "reset held low for 4.0 ms, less than 10.0 ms",
                                 "RAM X counter (0x4E) 5.0 ms after the reset ended, sooner than 10.0 ms",
                             }));
}

TEST(PanelController, CheckerFindingsNameTheCommand)
{
    struct Case {
        const char *name;
        std::vector<std::pair<bool, uint8_t>> bytes;  // (data?, byte)
        std::vector<std::string> findings;
    };
    // A command with too few bytes is reported when the next command arrives, which is why "short"
    // ends with an activation. Too many are reported at the first extra byte, so "long" says 2
    // although 3 were sent. In "outside", 0x28 + 0x01 * 256 = 296, one past the last row.
    const std::vector<Case> cases = {
        {"short", {{false, kRamXWindow}, {true, 1}, {false, kMasterActivation}}, {"RAM X window (0x44) got 1 data bytes, needs 2"}},
        {"long", {{false, kDataEntryMode}, {true, 3}, {true, 3}, {true, 3}}, {"data entry mode (0x11) got 2 data bytes, needs 1"}},
        {"no command", {{true, 0x5A}}, {"data byte 0x5A with no command"}},
        {"unknown", {{false, 0x77}, {true, 1}}, {"unknown command 0x77"}},
        {"outside", {{false, kRamYCounter}, {true, 0x28}, {true, 0x01}}, {"Y counter 296 outside RAM (rows 0-295)"}},
        {"busy", {{false, kMasterActivation}, {false, kRamXCounter}, {true, 0}}, {"RAM X counter (0x4E) while busy", "data byte 0x00 for RAM X counter (0x4E) while busy"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        // The clock stands still, so in "busy" the activation is still running when the later
        // bytes arrive.
        for (auto [data, byte] : c.bytes) host.panel.byte(byte, data, host.now);
        EXPECT_EQ(host.findings, c.findings);
    }
    // With no finding hook the checker says nothing and the controller works on.
    PanelController quiet;
    quiet.byte(0x5A, true, 0);
    quiet.byte(kRamXCounter, false, 0);
    quiet.byte(2, true, 0);
    quiet.byte(kWriteRamBlackWhite, false, 0);
    quiet.byte(0x0F, true, 0);
    // The stray data byte at the start has not disturbed the commands after it: the byte lands at
    // X 2, row 0.
    EXPECT_EQ(quiet.ram_byte(kWriteRamBlackWhite, 2, 0), 0x0F);
}

TEST(PanelController, TraceLinesOnlyWithATraceHook)
{
    Host traced({}, true);
    traced.cmd(kWriteRamBlackWhite, {0xFF});
    traced.refresh(kUpdateFull);
    // Data bytes add no lines, and the redraw line follows the activation that caused it.
    EXPECT_EQ(traced.trace, (std::vector<std::string>{
                                "# command: write RAM black/white (0x24)",
                                "# command: display update control 2 (0x22)",
                                "# command: master activation (0x20)",
                                "# redraw 1: full refresh (0xF7)",
                            }));
    Host untraced;
    untraced.cmd(kWriteRamBlackWhite, {0xFF});
    untraced.refresh(kUpdateFull);
    EXPECT_TRUE(untraced.trace.empty());
    EXPECT_EQ(untraced.panel.redraws(), 1);
}

// The glass is redrawn eight pixels at a time; it must show what the pixel-by-pixel reading
// gives for every pixel, in every variant, after full and partial refreshes of random RAM.
TEST(PanelController, RedrawMatchesThePixelByPixelReadingInEveryVariant)
{
    // A fixed seed gives the same planes on every run, so a failure can be repeated.
    std::mt19937 random(14);
    const std::size_t plane = std::size_t(epd_sim::kRamBytesPerRow) * epd_sim::kRamRows;
    auto random_plane = [&] {
        std::vector<uint8_t> bytes(plane);
        for (uint8_t &b : bytes) b = static_cast<uint8_t>(random());
        return bytes;
    };
    // The variants are bits of one mask; 0 to 15 covers each combination of the lowest four.
    for (unsigned variants = 0; variants < 16; ++variants) {
        for (const uint8_t source_select : {uint8_t(0x00), uint8_t(kSourceFromS8)}) {
            SCOPED_TRACE(testing::Message() << "variants " << variants << " source select "
                                            << int(source_select));
            Host host({epd_sim::Timing::Short, variants});
            host.cmd(kDisplayUpdateControl1, {kUpdateRamAsWritten, source_select});
            // With the source offset variant, and unless the source select asks for S8, panel
            // column 0 shows RAM column 8. The expected pixels must be read with the same shift.
            const int first =
                (variants & epd_sim::kSourceOffset) && !(source_select & kSourceFromS8) ? 8 : 0;
            // Partial comes twice so that the second one starts from a glass that a partial
            // refresh left behind.
            for (const uint8_t option : {kUpdateFull, kUpdatePartial, kUpdatePartial, kUpdateFast}) {
                // Which plane is generated first does not matter, as the expected colours are
                // worked out from the RAM read back.
                host.write_rams(random_plane(), random_plane());
                // The expected pixel depends on the colour shown before, so the glass is copied
                // before the refresh changes it.
                std::vector<Colour> before;
                for (int row = 0; row < epd_sim::kPanelRows; ++row) {
                    for (int column = 0; column < epd_sim::kPanelColumns; ++column) {
                        before.push_back(host.panel.shown(column, row));
                    }
                }
                ASSERT_TRUE(host.wait_idle());
                host.refresh(option);
                const bool partial = option & kUpdateStepPartialMode;
                int wrong = 0;
                for (int row = 0; row < epd_sim::kPanelRows; ++row) {
                    for (int column = 0; column < epd_sim::kPanelColumns; ++column) {
                        const Colour want = epd_sim::redrawn_pixel(
                            before[std::size_t(row) * epd_sim::kPanelColumns + column],
                            host.panel.ram_bit(kWriteRamBlackWhite, first + column, row),
                            host.panel.ram_bit(kWriteRamRed, first + column, row), variants,
                            partial);
                        // Every mismatch is counted, but only the first three are printed, so a
                        // wholly wrong picture does not flood the output.
                        if (host.panel.shown(column, row) != want && wrong++ < 3) {
                            ADD_FAILURE() << "option " << int(option) << " column " << column
                                          << " row " << row;
                        }
                    }
                }
                EXPECT_EQ(wrong, 0);
                // The next round starts by writing RAM, which must not reach a controller that is
                // still busy.
                ASSERT_TRUE(host.wait_idle());
            }
        }
    }
}

}  // namespace
