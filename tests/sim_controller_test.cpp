// The emulated controller driven by raw byte streams: RAM addressing in both entry
// directions, window wrap, refresh colour rules, resets, deep sleep and the protocol checker.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "epd_commands.h"
#include "epd_sim.h"
#include "support/sim_stream.h"
#include "support/scratch.h"

namespace {

using epd_sim::Colour;
using epd_sim_test::Link;

// Every test here follows one path: the emulator is reset, a Link is opened, bytes or line levels
// are sent through it, and the result is read back from epd_sim as RAM, shown colours or findings.
// That state belongs to the emulator and not to the fixture, so without this reset one test's RAM
// and findings would leak into the next. SetUp runs once per test, so tests that loop over cases
// or change the timing call reset again themselves and open a new Link after it.
class SimController : public ::testing::Test {
protected:
    void SetUp() override { epd_sim::reset(); }
};

// Matches a fragment anywhere in a finding, so a case can leave out the words around the part it
// is about. The other findings do not matter: a test that must have none has to check that
// findings() is empty.
bool has_finding(const std::string &part)
{
    for (const std::string &f : epd_sim::findings()) {
        if (f.find(part) != std::string::npos) return true;
    }
    return false;
}

// Gives one finding a line, as the failure message of the assertions, so that a failed test shows
// what the checker did say.
std::string all_findings()
{
    std::string text;
    for (const std::string &f : epd_sim::findings()) text += f + "\n";
    return text;
}

// One RAM write and where it should land. The X counter counts bytes of eight columns and the Y
// counter single rows, so x = 21 means columns 168 to 175. The stored value is the byte as read
// back, which for a decrementing X is the mirror image of the byte sent.
struct Placement {
    const char *name;
    uint8_t entry;
    int x, y;                    // counters before the write
    std::vector<uint8_t> bytes;  // sent after write RAM black/white
    struct Cell {
        int xbyte, row;
        uint8_t stored;  // lowest column in the MSB
    };
    std::vector<Cell> cells;
};

TEST_F(SimController, RamBytesLandByEntryDirection)
{
    // The second case traced: the write starts at X byte 4 and steps down to 2. 0x3F is 00111111,
    // and with its first bit on the highest column it reads back as 11111100, or 0xFC. In the same
    // way 0x01 becomes 0x80 and 0x80 becomes 0x01. None of these bytes is its own mirror image, so
    // a wrong bit order cannot pass unseen.
    const std::vector<Placement> cases = {
        // X incrementing: bytes go left to right, MSB on the lowest column.
        {"x-up", kXIncrementYIncrement, 2, 5, {0x3F, 0x01, 0x80}, {{2, 5, 0x3F}, {3, 5, 0x01}, {4, 5, 0x80}}},
        // X decrementing: bytes go right to left, MSB on the highest column.
        {"x-down", kXDecrementYIncrement, 4, 5, {0x3F, 0x01, 0x80}, {{4, 5, 0xFC}, {3, 5, 0x80}, {2, 5, 0x01}}},
        // Rows beyond 255 through the counter's high byte.
        {"row-290", kXIncrementYIncrement, 21, 290, {0x0F}, {{21, 290, 0x0F}}},
    };
    for (const Placement &c : cases) {
        SCOPED_TRACE(c.name);
        epd_sim::reset();
        Link link;
        link.position(c.entry, c.x, c.y);
        link.cmd(kWriteRamBlackWhite);
        link.data(c.bytes);
        for (const auto &cell : c.cells) {
            EXPECT_EQ(epd_sim::ram_byte(kWriteRamBlackWhite, cell.xbyte, cell.row), cell.stored)
                << "X byte " << cell.xbyte << " row " << cell.row;
        }
        // After a reset the red RAM reads 0x00 and the black/white RAM 0xFF, so a byte that went
        // to the wrong plane, or to both, shows up here.
        EXPECT_EQ(epd_sim::ram_byte(kWriteRamRed, c.cells[0].xbyte, c.cells[0].row), 0x00)
            << "red RAM untouched";
        EXPECT_TRUE(epd_sim::findings().empty()) << all_findings();
    }
    // Bit level, last case: 0x0F at X byte 21 makes columns 168-171 black, 172-175 white.
    EXPECT_TRUE(epd_sim::ram_bit(kWriteRamBlackWhite, 21 * 8 + 4, 290));
    EXPECT_FALSE(epd_sim::ram_bit(kWriteRamBlackWhite, 21 * 8 + 3, 290));
}

TEST_F(SimController, BitsOfOneByteInColumnsPerDirection)
{
    for (uint8_t entry : {uint8_t{kXIncrementYIncrement}, uint8_t{kXDecrementYIncrement}}) {
        SCOPED_TRACE(entry);
        epd_sim::reset();
        Link link;
        link.position(entry, 1, 0);
        link.cmd(kWriteRamBlackWhite, {0x7F});  // the first bit sent is black
        for (int column = 8; column < 16; ++column) {
            // X byte 1 covers columns 8 to 15. Only the first bit of 0x7F is 0, so exactly one
            // column may read as black: the lowest when X counts up, the highest when it counts
            // down.
            const int first = (entry & kEntryXIncrements) ? 8 : 15;
            EXPECT_EQ(epd_sim::ram_bit(kWriteRamBlackWhite, column, 0), column != first)
                << "column " << column;
        }
    }
}

// The windows are given as the controller takes them, start before end. With a decrementing
// counter the start is therefore the larger value, as in {4, 3}. The Y window holds two row
// numbers, each low byte first: {10, 0, 11, 0} is rows 10 to 11.
struct WrapCase {
    const char *name;
    uint8_t entry;
    uint8_t x_window[2];
    uint8_t y_window[4];
    uint8_t x, y;
    // Where bytes 0x01, 0x02, ... end up, as (xbyte, row); the last one overwrites the first.
    std::vector<std::pair<int, int>> at;
};

TEST_F(SimController, CountersWrapInsideTheWindow)
{
    // Each window is two bytes wide and two rows high, so it holds four bytes and the fifth must
    // return to the start. In the first case X goes 3, 4, then wraps to 3 while Y steps to 11, and
    // after (4, 11) both wrap back to (3, 10). The "y first" case steps the row before the byte,
    // so the second mark lands at (3, 11).
    const std::vector<WrapCase> cases = {
        {"x-up y-up", kXIncrementYIncrement, {3, 4}, {10, 0, 11, 0}, 3, 10, {{3, 10}, {4, 10}, {3, 11}, {4, 11}, {3, 10}}},
        {"x-down y-up", kXDecrementYIncrement, {4, 3}, {10, 0, 11, 0}, 4, 10, {{4, 10}, {3, 10}, {4, 11}, {3, 11}, {4, 10}}},
        {"x-up y-down", kXIncrementYDecrement, {3, 4}, {11, 0, 10, 0}, 3, 11, {{3, 11}, {4, 11}, {3, 10}, {4, 10}, {3, 11}}},
        {"y first", kXIncrementYIncrement | kEntryYFirst, {3, 4}, {10, 0, 11, 0}, 3, 10, {{3, 10}, {3, 11}, {4, 10}, {4, 11}, {3, 10}}},
    };
    for (const WrapCase &c : cases) {
        SCOPED_TRACE(c.name);
        epd_sim::reset();
        Link link;
        link.cmd(kDataEntryMode, {c.entry});
        link.cmd(kRamXWindow, {c.x_window[0], c.x_window[1]});
        link.cmd(kRamYWindow, {c.y_window[0], c.y_window[1], c.y_window[2], c.y_window[3]});
        link.cmd(kRamXCounter, {c.x});
        // The high byte is fixed at 0, so a case can only start in rows 0 to 255.
        link.cmd(kRamYCounter, {c.y, 0});
        link.cmd(kWriteRamRed);
        // Palindromic bytes, so the direction of the bits does not matter here.
        const uint8_t marks[] = {0x81, 0x42, 0x24, 0x18, 0xFF};
        // One byte per call: the RAM write stays open and the counters carry on from one data call
        // to the next.
        for (std::size_t i = 0; i < c.at.size(); ++i) link.data({marks[i]});
        // Starts at 1 because the first mark, 0x81, is gone by now: the fifth, 0xFF, was written
        // over it and is checked at index 4.
        for (std::size_t i = 1; i < c.at.size(); ++i) {
            EXPECT_EQ(epd_sim::ram_byte(kWriteRamRed, c.at[i].first, c.at[i].second), marks[i]) << i;
        }
        // Byte 5 is the first one past the X window and row 12 the first one past the Y window,
        // where a counter that failed to wrap would have written.
        EXPECT_EQ(epd_sim::ram_byte(kWriteRamRed, 5, 10), 0x00) << "nothing outside the window";
        EXPECT_EQ(epd_sim::ram_byte(kWriteRamRed, 3, 12), 0x00) << "nothing outside the window";
        EXPECT_TRUE(epd_sim::findings().empty()) << all_findings();
    }
}

// Sets the black/white and red RAM bits of panel row `row`, columns 0..3, to the four
// combinations.
void four_pixels(const Link &link, int row)
{
    // 0xAF is 10101111 and 0x30 is 00110000, first bit on column 0. The columns thus become white,
    // black, white with red, and black with red, and columns 4 to 7 stay white. The position is
    // set again before the red byte because the first write has moved the counters on.
    link.position(kXIncrementYIncrement, 0, row);
    link.cmd(kWriteRamBlackWhite, {0xAF});  // columns 0 and 2 white, 1 and 3 black
    link.position(kXIncrementYIncrement, 0, row);
    link.cmd(kWriteRamRed, {0x30});  // columns 2 and 3 red
}

TEST_F(SimController, FullRefreshColoursRedOverBlack)
{
    // The three options must colour alike from the same RAM. Column 3 is the telling one: its
    // black/white bit says black and its red bit is set, and red has to win.
    for (uint8_t option : {uint8_t{kUpdateFull}, uint8_t{kUpdateBaseMap}, uint8_t{kUpdateFast}}) {
        SCOPED_TRACE(option);
        epd_sim::reset();
        Link link;
        four_pixels(link, 7);
        ASSERT_TRUE(link.refresh(option));
        EXPECT_EQ(epd_sim::redraw_count(), 1);
        EXPECT_EQ(epd_sim::shown(0, 7), Colour::White);
        EXPECT_EQ(epd_sim::shown(1, 7), Colour::Black);
        EXPECT_EQ(epd_sim::shown(2, 7), Colour::Red);
        EXPECT_EQ(epd_sim::shown(3, 7), Colour::Red);
        EXPECT_EQ(epd_sim::shown(4, 7), Colour::White);
        // Landscape: picture pixel (x, y) is row x, column 121 - y.
        EXPECT_EQ(epd_sim::landscape(7, 121 - 1), Colour::Black);
        // The text form is indexed by line and then by character, so y comes first here, the other
        // way round from landscape(x, y).
        EXPECT_EQ(epd_sim::landscape_ascii()[121 - 2][7], 'r');
        EXPECT_EQ(epd_sim::landscape_ascii()[121 - 1][7], '#');
        EXPECT_EQ(epd_sim::landscape_ascii()[121 - 0][7], '.');
        EXPECT_TRUE(epd_sim::findings().empty()) << all_findings();
    }
}

TEST_F(SimController, OptionsWithoutDisplayBitRedrawNothing)
{
    Link link;
    four_pixels(link, 0);
    // The RAM holds a black pixel at column 1, but these two options only load settings. The glass
    // must keep the white it has after a reset, and the redraw count must stay at 0.
    ASSERT_TRUE(link.refresh(kLoadTemperatureAndWaveform));
    ASSERT_TRUE(link.refresh(kLoadWaveform));
    EXPECT_EQ(epd_sim::redraw_count(), 0);
    EXPECT_EQ(epd_sim::shown(1, 0), Colour::White);
}

TEST_F(SimController, PartialRefreshMovesOnlyBlackAndWhite)
{
    Link link;
    four_pixels(link, 3);
    // The full refresh gives each column a known colour to start from: white, black, red, red,
    // then white. The partial refresh below can then be judged by what it changes and what it
    // leaves.
    ASSERT_TRUE(link.refresh(kUpdateFull));
    // New black/white content: column 0 black, the rest white; the red RAM now the old image.
    link.position(kXIncrementYIncrement, 0, 3);
    link.cmd(kWriteRamBlackWhite, {0x7F});
    link.position(kXIncrementYIncrement, 0, 3);
    link.cmd(kWriteRamRed, {0xFF});
    ASSERT_TRUE(link.refresh(kUpdatePartial));
    EXPECT_EQ(epd_sim::redraw_count(), 2);
    EXPECT_EQ(epd_sim::shown(0, 3), Colour::Black);  // white -> black
    EXPECT_EQ(epd_sim::shown(1, 3), Colour::White);  // black -> white
    EXPECT_EQ(epd_sim::shown(2, 3), Colour::Red);    // red stays although black/white is white
    EXPECT_EQ(epd_sim::shown(3, 3), Colour::Red);
    EXPECT_EQ(epd_sim::shown(4, 3), Colour::White);  // red RAM bit set, but no red appears
}

TEST_F(SimController, DeepSleepIgnoresTrafficUntilHardwareReset)
{
    Link link;
    link.cmd(kDeepSleepMode, {kEnterDeepSleep});
    EXPECT_TRUE(epd_sim::asleep());
    link.position(kXIncrementYIncrement, 0, 0);
    link.cmd(kWriteRamBlackWhite, {0x00});
    EXPECT_EQ(epd_sim::ram_byte(kWriteRamBlackWhite, 0, 0), 0xFF)
        << "write while asleep reached RAM";
    // The position and the RAM write are both sent to the sleeping controller, yet one finding is
    // expected for the whole spell of sleep. The count is checked again at the end, so waking up
    // must not add another.
    ASSERT_EQ(epd_sim::findings().size(), 1u) << all_findings();
    EXPECT_NE(epd_sim::findings()[0].find("deep sleep"), std::string::npos);

    // A reset sooner than 100 ms after deep sleep began is a finding of its own, so a shorter
    // pause would break the final count of one.
    lguSleep(0.1);  // the controller's time to settle into deep sleep
    link.hardware_reset();
    EXPECT_FALSE(epd_sim::asleep());
    link.position(kXIncrementYIncrement, 0, 0);
    link.cmd(kWriteRamBlackWhite, {0x00});
    EXPECT_EQ(epd_sim::ram_byte(kWriteRamBlackWhite, 0, 0), 0x00);
    EXPECT_EQ(epd_sim::findings().size(), 1u) << all_findings();
}

TEST_F(SimController, SoftwareResetRestoresRegistersAndKeepsRam)
{
    Link link;
    link.position(kXDecrementYIncrement, 9, 100);
    link.cmd(kWriteRamBlackWhite, {0x0F});
    link.cmd(kSoftwareReset);
    EXPECT_TRUE(epd_sim::busy());
    // Any command sent before busy ends would be flagged, and this test ends by expecting no
    // findings.
    ASSERT_TRUE(link.wait_idle());
    // 0x3F is not its own mirror image, so reading it back unchanged at byte 0, row 0 shows that
    // both the counters and the entry direction went back to their defaults. With X still
    // decrementing it would be stored as 0xFC. The earlier 0x0F was written that way, which is why
    // it reads 0xF0.
    link.cmd(kWriteRamBlackWhite, {0x3F});  // defaults: X up from (0, 0)
    EXPECT_EQ(epd_sim::ram_byte(kWriteRamBlackWhite, 0, 0), 0x3F);
    EXPECT_EQ(epd_sim::ram_byte(kWriteRamBlackWhite, 9, 100), 0xF0) << "RAM kept";
    EXPECT_TRUE(epd_sim::findings().empty()) << all_findings();
}

TEST_F(SimController, HardwareResetKeepsRegistersAndRaisesBusy)
{
    Link link;
    link.position(kXDecrementYIncrement, 6, 40);
    // The line is driven by hand instead of through hardware_reset(), so that the state can be
    // looked at while reset is held low and again as soon as it is released.
    lgGpioWrite(link.chip, epd_sim::kResetLine, 0);
    EXPECT_TRUE(epd_sim::in_reset());
    lguSleep(0.01);
    lgGpioWrite(link.chip, epd_sim::kResetLine, 1);
    EXPECT_FALSE(epd_sim::in_reset());
    EXPECT_TRUE(epd_sim::busy());
    EXPECT_EQ(lgGpioRead(link.chip, epd_sim::kBusyLine), 1);
    ASSERT_TRUE(link.wait_idle());
    lguSleep(0.01);
    // No position is sent after the reset, so these bytes land at byte 6 and then 5 of row 40 only
    // if the counters and the decrementing direction survived. Both are mirrored on the way: 0x01
    // is stored as 0x80 and 0x80 as 0x01.
    link.cmd(kWriteRamBlackWhite, {0x01, 0x80});  // X down from byte 6
    EXPECT_EQ(epd_sim::ram_byte(kWriteRamBlackWhite, 6, 40), 0x80);
    EXPECT_EQ(epd_sim::ram_byte(kWriteRamBlackWhite, 5, 40), 0x01);
}

TEST_F(SimController, CorrectSetUpAndRefreshLeaveNoFindings)
{
    Link link;
    link.cmd(kSoftwareReset);
    ASSERT_TRUE(link.wait_idle());
    link.cmd(kDriverOutputControl, {0xF9, 0x00, kGateScanDefault});
    link.cmd(kDataEntryMode, {kXDecrementYIncrement});
    // X decrements, so the window runs from byte 15 down to byte 0, and the X counter below starts
    // at 15 to match. The Y window ends at 0xF9, row 249.
    link.cmd(kRamXWindow, {0x0F, 0x00});
    link.cmd(kRamYWindow, {0x00, 0x00, 0xF9, 0x00});
    link.cmd(kRamXCounter, {0x0F});
    link.cmd(kRamYCounter, {0x00, 0x00});
    link.cmd(kBorderWaveform, {kBorderFullRefresh});
    link.cmd(kDisplayUpdateControl1, {kUpdateRamAsWritten, kSourceFromS8});
    link.cmd(kTemperatureSensor, {kInternalTemperatureSensor});
    link.cmd(kTemperatureRegister, {100, 0x00});
    ASSERT_TRUE(link.wait_idle());
    link.cmd(kWriteRamBlackWhite);
    // 16 bytes by 250 rows is 4000, which fills the window exactly. The counters wrap back to
    // their start, so the red plane can follow without a new position.
    link.data(std::vector<uint8_t>(4000, 0x00));
    link.cmd(kWriteRamRed);
    link.data(std::vector<uint8_t>(4000, 0x00));
    ASSERT_TRUE(link.refresh(kUpdateFull));
    link.cmd(kDeepSleepMode, {kEnterDeepSleep});
    EXPECT_TRUE(epd_sim::findings().empty()) << all_findings();
    // All black: the 16-byte window covers columns 0..127, so the whole panel.
    EXPECT_EQ(epd_sim::shown(0, 0), Colour::Black);
    // The far corner of the panel, which is 122 columns by 250 rows.
    EXPECT_EQ(epd_sim::shown(121, 249), Colour::Black);
    // RAM has rows beyond the panel's last one, so row 250 exists and must still hold its reset
    // value.
    EXPECT_EQ(epd_sim::ram_byte(kWriteRamBlackWhite, 0, 250), 0xFF)
        << "row 250 is outside the window";
}

// A case runs on a freshly reset emulator with its own Link, so act has to send everything that
// leads up to the misuse.
struct Misuse {
    const char *expected;  // part of the finding
    std::function<void(const Link &)> act;
    bool long_busy = false;  // life-like timing, so busy cannot end before the next byte
};

TEST_F(SimController, CheckerFlagsEachMisuse)
{
    // Cases with too few data bytes send a further command, since only that ends the first one.
    // Row numbers go low byte first: {0x28, 0x01} is 0x128, or 296, one past the last row of RAM,
    // and {0x2C, 0x01} is 300.
    const std::vector<Misuse> cases = {
        {"data byte 0x05 with no command", [](const Link &l) { l.data({0x05}); }},
        {"data entry mode (0x11) while busy",
         [](const Link &l) {
             l.cmd(kDisplayUpdateControl2, {kLoadTemperatureAndWaveform});
             l.cmd(kMasterActivation);
             l.cmd(kDataEntryMode, {kXIncrementYIncrement});
         },
         true},
        {"data byte 0x00 for master activation (0x20) while busy",
         [](const Link &l) {
             l.cmd(kDisplayUpdateControl2, {kLoadTemperatureAndWaveform});
             l.cmd(kMasterActivation);
             l.data({0x00});
         },
         true},
        {"data entry mode (0x11) got 2 data bytes, needs 1",
         [](const Link &l) { l.cmd(kDataEntryMode, {3, 3}); }},
        {"RAM X window (0x44) got 1 data bytes, needs 2",
         [](const Link &l) { l.cmd(kRamXWindow, {0x00}); l.cmd(kRamXCounter, {0x00}); }},
        {"display update control 2 (0x22) got 0 data bytes, needs 1",
         [](const Link &l) { l.cmd(kDisplayUpdateControl2); l.cmd(kMasterActivation); }},
        {"unknown command 0x99", [](const Link &l) { l.cmd(0x99); }},
        {"X counter 22 outside RAM", [](const Link &l) { l.cmd(kRamXCounter, {22}); }},
        {"X window end 40 outside RAM", [](const Link &l) { l.cmd(kRamXWindow, {0, 40}); }},
        {"Y counter 296 outside RAM", [](const Link &l) { l.cmd(kRamYCounter, {0x28, 0x01}); }},
        {"Y window end 300 outside RAM",
         [](const Link &l) { l.cmd(kRamYWindow, {0, 0, 0x2C, 0x01}); }},
        {"write RAM red (0x26) wrote at X byte 22, row 0, outside RAM",
         [](const Link &l) {
             l.cmd(kRamXWindow, {21, 23});  // the window itself runs past RAM: flagged too
             l.cmd(kRamXCounter, {21});
             // Two bytes are needed: the first goes to byte 21, the last one in RAM, and the
             // second to byte 22, which the finding names.
             l.cmd(kWriteRamRed, {0x00, 0x00});
         }},
        {"write RAM black/white (0x24) in deep sleep",
         [](const Link &l) {
             l.cmd(kDeepSleepMode, {kEnterDeepSleep});
             l.cmd(kWriteRamBlackWhite);
         }},
        {"write RAM black/white (0x24) while the reset line holds the controller in reset",
         [](const Link &l) {
             lgGpioWrite(l.chip, epd_sim::kResetLine, 0);
             l.cmd(kWriteRamBlackWhite);
         }},
        // Timing: the waits around a reset and after deep sleep, and a refresh while busy.
        {"reset held low for 0.0 ms, less than 10.0 ms",
         [](const Link &l) {
             lgGpioWrite(l.chip, epd_sim::kResetLine, 0);
             lgGpioWrite(l.chip, epd_sim::kResetLine, 1);
         }},
        {"software reset (0x12) 2.0 ms after the reset ended, sooner than 10.0 ms",
         [](const Link &l) {
             lgGpioWrite(l.chip, epd_sim::kResetLine, 0);
             // 10 ms low is long enough for the checker, so what falls short in this case is the
             // wait after the reset and not the pulse.
             lguSleep(0.01);
             lgGpioWrite(l.chip, epd_sim::kResetLine, 1);
             l.wait_idle();  // the reset's own busy time is shorter than the wait needed
             l.cmd(kSoftwareReset);
         }},
        {"reset 0.0 ms after deep sleep began, sooner than 100.0 ms",
         [](const Link &l) {
             l.cmd(kDeepSleepMode, {kEnterDeepSleep});
             l.hardware_reset();
         }},
        {"master activation (0x20) while busy",
         [](const Link &l) {
             l.cmd(kDisplayUpdateControl2, {kUpdateFull});
             l.cmd(kMasterActivation);
             // Follows the first activation at once, when even the short timing still reports
             // busy, so this case does not ask for long_busy.
             l.cmd(kMasterActivation);
         }},
        {"write to line 5, which is not claimed",
         [](const Link &l) { lgGpioWrite(l.chip, 5, 1); }},
        {"write to line 24, which is claimed as an input",
         [](const Link &l) { lgGpioWrite(l.chip, epd_sim::kBusyLine, 1); }},
    };
    for (const Misuse &c : cases) {
        SCOPED_TRACE(c.expected);
        epd_sim::Config config;
        if (c.long_busy) config.timing = epd_sim::Timing::Lifelike;
        epd_sim::reset(config);
        Link link;
        // Makes sure that opening the Link left no finding behind, so whatever is found afterwards
        // comes from the case itself.
        ASSERT_TRUE(epd_sim::findings().empty()) << all_findings();
        c.act(link);
        EXPECT_TRUE(has_finding(c.expected)) << all_findings();
    }
}

struct NamedCommand {
    uint8_t code;
    const char *label;
    int data_bytes;  // -1: any number
};

// Each command sent bare while busy: every finding names it, and those that take a fixed
// number of data bytes say how many.
TEST_F(SimController, FindingsNameEveryCommandAndItsDataCount)
{
    const NamedCommand commands[] = {
        {kDriverOutputControl, "driver output control (0x01)", 3},
        {kDeepSleepMode, "deep sleep mode (0x10)", 1},
        {kDataEntryMode, "data entry mode (0x11)", 1},
        {kTemperatureSensor, "temperature sensor (0x18)", 1},
        {kTemperatureRegister, "temperature register (0x1A)", 2},
        {kMasterActivation, "master activation (0x20)", 0},
        {kDisplayUpdateControl1, "display update control 1 (0x21)", 2},
        {kDisplayUpdateControl2, "display update control 2 (0x22)", 1},
        {kWriteRamBlackWhite, "write RAM black/white (0x24)", -1},
        {kWriteRamRed, "write RAM red (0x26)", -1},
        {kBorderWaveform, "border waveform (0x3C)", 1},
        {kRamXWindow, "RAM X window (0x44)", 2},
        {kRamYWindow, "RAM Y window (0x45)", 4},
        {kRamXCounter, "RAM X counter (0x4E)", 1},
        {kRamYCounter, "RAM Y counter (0x4F)", 2},
        {kSoftwareReset, "software reset (0x12)", 0},  // last: it shortens the busy time
    };
    epd_sim::Config config;
    // The short timing could let busy end partway through the list. Lifelike loading lasts 100 ms,
    // which leaves time to send all the commands below.
    config.timing = epd_sim::Timing::Lifelike;
    epd_sim::reset(config);
    Link link;
    link.cmd(kDisplayUpdateControl2, {kLoadTemperatureAndWaveform});
    link.cmd(kMasterActivation);
    for (const NamedCommand &c : commands) link.cmd(c.code);
    // Checked only after everything was sent, because a command's missing data is known once the
    // next command arrives. The last one sent takes no data, so nothing is left open.
    for (const NamedCommand &c : commands) {
        SCOPED_TRACE(c.label);
        EXPECT_TRUE(has_finding(std::string(c.label) + " while busy")) << all_findings();
        const std::string count = std::string(c.label) + " got 0 data bytes, needs " +
                                  std::to_string(c.data_bytes);
        // The count must be found for commands with a fixed number of data bytes above 0, and must
        // be absent for those that take none or any number.
        EXPECT_EQ(has_finding(count), c.data_bytes > 0) << all_findings();
    }
    EXPECT_FALSE(has_finding("unknown")) << all_findings();
}

TEST_F(SimController, RepeatedMisuseIsSaidOnceOnStandardError)
{
    Link link;
    OutputCapture errors(2);
    link.cmd(0xEE);
    link.cmd(0xEE);
    const std::string err = errors.take();
    // The list keeps both occurrences, while standard error gets the message once.
    EXPECT_EQ(epd_sim::findings().size(), 2u);
    EXPECT_EQ(err, "epd-sim: unknown command 0xEE\n");
}

TEST_F(SimController, LifelikeTimingKeepsBusyForTheRefresh)
{
    epd_sim::Config config;
    config.timing = epd_sim::Timing::Lifelike;
    epd_sim::reset(config);
    Link link;
    link.cmd(kDisplayUpdateControl2, {kLoadTemperatureAndWaveform});
    link.cmd(kMasterActivation);
    // Half of the 100 ms that loading lasts, so busy must still be up.
    lguSleep(0.05);
    EXPECT_TRUE(epd_sim::busy()) << "loading temperature and waveform lasts 100 ms";
    EXPECT_TRUE(link.wait_idle());

    // Goes back to the default short timing, under which even a full refresh has to be over within
    // the 20 ms slept below.
    epd_sim::reset();
    Link quick;
    quick.cmd(kDisplayUpdateControl2, {kUpdateFull});
    quick.cmd(kMasterActivation);
    EXPECT_TRUE(epd_sim::busy()) << "busy is seen right after activation";
    lguSleep(0.02);
    EXPECT_FALSE(epd_sim::busy()) << "short timing";
}

}  // namespace
