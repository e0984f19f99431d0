// The emulated lgpio calls: handles, claims, result codes, fault modes, and how each call is
// recorded.
#include <gtest/gtest.h>

#include <lgpio.h>

#include <chrono>
#include <cstring>
#include <string>
#include <cmath>
#include <vector>

#include "epd_commands.h"
#include "epd_sim.h"
#include "support/process.h"
#include "support/sim_stream.h"
#include "support/scratch.h"

namespace {

using Kind = epd_sim::Event::Kind;

// The emulator is one global state per process: handle table, line claims, event list, findings,
// clock and controller memory. SetUp resets it before each test, so the first open in a test gives
// handle 0. Tests that need faults, another clock or a trace call reset again with their own
// Config. Such a reset drops the handles and claims made before it, so they have to be opened and
// claimed anew.
class SimLgpio : public ::testing::Test {
protected:
    void SetUp() override { epd_sim::reset(); }
};

TEST_F(SimLgpio, OneHandleTableForEveryKindLowestFreeSlotFirst)
{
    EXPECT_EQ(lgGpiochipOpen(0), 0);
    EXPECT_EQ(lgSpiOpen(0, 0, 8000000, 0), 1) << "on a Pi the chip is 0 and SPI 1";
    EXPECT_EQ(lgI2cOpen(1, 0x3C, 0), 2);
    EXPECT_EQ(lgSerialOpen("/dev/serial0", 115200, 0), 3);
    // The table now holds the chip at 0, SPI at 1, I2C at 2 and serial at 3. Closing 1 leaves a
    // hole that the next open fills whatever its kind, so a chip gets 1. With 0 to 3 taken again,
    // the second SPI open gets 4.
    EXPECT_EQ(lgSpiClose(1), 0);
    EXPECT_EQ(lgGpiochipOpen(1), 1) << "the freed slot is used again";
    EXPECT_EQ(lgSpiOpen(0, 0, 8000000, 0), 4);

    // A handle of the wrong kind is unknown to the call.
    const char byte = 0x12;
    // At this point 0 and 1 are chips, 2 is I2C, 3 is serial and 4 is SPI. All five are open, so
    // the refusals can come only from the kind.
    EXPECT_EQ(lgSpiWrite(0, &byte, 1), LG_BAD_HANDLE) << "SPI write on the chip's handle";
    EXPECT_EQ(lgGpioClaimOutput(4, 0, 17, 0), LG_BAD_HANDLE) << "claim on the SPI handle";
    EXPECT_EQ(lgSerialWriteByte(2, 0x41), LG_BAD_HANDLE);
    EXPECT_EQ(lgI2cClose(3), LG_BAD_HANDLE);
    EXPECT_EQ(lgGpiochipClose(4), LG_BAD_HANDLE);
}

TEST_F(SimLgpio, OpensFailWithTheLibrarysCodes)
{
    EXPECT_EQ(lgGpiochipOpen(4), LG_CANNOT_OPEN_CHIP) << "a Pi 4 has no chip 4";
    EXPECT_EQ(lgSpiOpen(0, 1, 8000000, 0), LG_SPI_OPEN_FAILED);
    EXPECT_EQ(lgSpiOpen(1, 0, 8000000, 0), LG_SPI_OPEN_FAILED);
    EXPECT_EQ(lgI2cOpen(0, 0x3C, 0), LG_BAD_I2C_BUS);
    EXPECT_EQ(lgSerialOpen("/dev/ttyUSB0", 9600, 0), LG_SERIAL_OPEN_FAILED);
    // A null device name has to give the same code as a port that is not there.
    EXPECT_EQ(lgSerialOpen(nullptr, 9600, 0), LG_SERIAL_OPEN_FAILED);

    // The arguments below open without trouble under the default Config, so the failures come from
    // the fault bits alone. Faults are combined with OR in one mask and take effect at the reset.
    epd_sim::Config faults;
    faults.faults = epd_sim::kChipOpenFails | epd_sim::kSpiOpenFails;
    epd_sim::reset(faults);
    EXPECT_EQ(lgGpiochipOpen(0), LG_CANNOT_OPEN_CHIP);
    EXPECT_EQ(lgSpiOpen(0, 0, 8000000, 0), LG_SPI_OPEN_FAILED);
}

TEST_F(SimLgpio, BadOrClosedHandlesAreRefused)
{
    // What the real library answers after failed opens.
    const int chip = -78, spi = -28;
    // A program that ignores a failed open passes the negative result code on as a handle: -78
    // from the chip open, -28 from the SPI open. The lookup must refuse negative numbers as well
    // as numbers that are not open.
    EXPECT_EQ(lgGpioRead(chip, 24), LG_BAD_HANDLE);
    EXPECT_EQ(lgGpioWrite(chip, 17, 1), LG_BAD_HANDLE);
    EXPECT_EQ(lgGpioClaimOutput(chip, 0, 17, 0), LG_BAD_HANDLE);
    EXPECT_EQ(lgGpiochipClose(chip), LG_BAD_HANDLE);
    const char byte = kSoftwareReset;
    EXPECT_EQ(lgSpiWrite(spi, &byte, 1), LG_BAD_HANDLE);
    EXPECT_EQ(lgSpiClose(spi), LG_BAD_HANDLE);

    const int h = lgGpiochipOpen(0);
    const int s = lgSpiOpen(0, 0, 8000000, 0);
    // The handle is stale as soon as the close succeeds, so the write and the second close both
    // have to be refused.
    EXPECT_EQ(lgSpiClose(s), 0);
    EXPECT_EQ(lgSpiWrite(s, &byte, 1), LG_BAD_HANDLE);
    EXPECT_EQ(lgSpiClose(s), LG_BAD_HANDLE);
    EXPECT_EQ(lgGpiochipClose(h), 0);
    EXPECT_EQ(lgGpioClaimInput(h, 0, 24), LG_BAD_HANDLE);
    // Number 0 belonged to the chip, which is closed by now, so serial and I2C calls find nothing
    // there either.
    EXPECT_EQ(lgSerialReadByte(0), LG_BAD_HANDLE);
    EXPECT_EQ(lgI2cClose(0), LG_BAD_HANDLE);
}

TEST_F(SimLgpio, LinesAreClaimedAsTheLibraryDoes)
{
    const int h = lgGpiochipOpen(0);
    EXPECT_EQ(lgGpioFree(h, 17), LG_GPIO_NOT_ALLOCATED);

    // A second claim through the same handle succeeds and changes nothing.
    EXPECT_EQ(lgGpioClaimOutput(h, 0, 17, 1), 0);
    EXPECT_EQ(lgGpioClaimOutput(h, 0, 17, 0), 0);
    EXPECT_EQ(lgGpioClaimInput(h, LG_SET_PULL_DOWN, 17), 0);
    EXPECT_EQ(lgGpioRead(h, 17), 1) << "still an output at its first level";
    EXPECT_FALSE(epd_sim::in_reset());

    EXPECT_EQ(lgGpioClaimInput(h, LG_SET_PULL_UP, 5), 0);
    EXPECT_EQ(lgGpioRead(h, 5), 1) << "pull-up with nothing driving";
    EXPECT_EQ(lgGpioClaimInput(h, LG_SET_PULL_DOWN, 6), 0);
    EXPECT_EQ(lgGpioRead(h, 6), 0);
    EXPECT_EQ(lgTxPwm(h, 17, 1000.0f, 50.0f, 0, 0), 0);
    EXPECT_LT(lgGpioClaimOutput(h, 0, 54, 0), 0) << "the chip has lines 0-53";
    EXPECT_TRUE(epd_sim::findings().empty());

    // Reads, writes and PWM on lines not claimed as they need claim them, with a finding.
    EXPECT_EQ(lgGpioRead(h, 7), 0) << "claimed as an input without pull";
    EXPECT_EQ(lgGpioWrite(h, 8, 1), 0) << "claimed as an output";
    EXPECT_EQ(lgGpioRead(h, 8), 1);
    EXPECT_EQ(lgGpioWrite(h, 5, 0), 0) << "an input switches to an output";
    EXPECT_EQ(lgGpioRead(h, 5), 0);
    EXPECT_EQ(lgTxPwm(h, 18, 1000.0f, 50.0f, 0, 0), 0);
    EXPECT_EQ(epd_sim::findings(),
              (std::vector<std::string>{"read of line 7, which is not claimed",
                                        "write to line 8, which is not claimed",
                                        "write to line 5, which is claimed as an input",
                                        "PWM on line 18, which is not claimed"}));

    // Another handle, or another program, holding a line makes it busy.
    const int other = lgGpiochipOpen(1);
    EXPECT_EQ(lgGpioClaimOutput(other, 0, 17, 0), 0) << "another chip's line 17 is its own";
    const int second = lgGpiochipOpen(0);
    EXPECT_EQ(lgGpioClaimOutput(second, 0, 17, 0), LG_GPIO_BUSY);
    EXPECT_EQ(lgGpioWrite(second, 17, 0), LG_GPIO_BUSY);
    EXPECT_EQ(lgGpioFree(second, 17), LG_GPIO_NOT_ALLOCATED);
    EXPECT_FALSE(epd_sim::in_reset()) << "the refused calls drove nothing";

    EXPECT_EQ(lgGpioFree(h, 5), 0);
    EXPECT_EQ(lgGpioClaimInput(second, 0, 5), 0) << "free again";

    epd_sim::Config held;
    held.held_lines = {25};
    epd_sim::reset(held);
    const int chip = lgGpiochipOpen(0);
    EXPECT_EQ(lgGpioClaimOutput(chip, 0, 25, 0), LG_GPIO_BUSY);
    EXPECT_EQ(lgGpioRead(chip, 25), LG_GPIO_BUSY);

    // Closing the chip frees what it held.
    epd_sim::reset();
    const int first = lgGpiochipOpen(0);
    EXPECT_EQ(lgGpioClaimOutput(first, 0, 17, 1), 0);
    EXPECT_EQ(lgGpiochipClose(first), 0);
    const int again = lgGpiochipOpen(0);
    EXPECT_EQ(lgGpioClaimOutput(again, 0, 17, 1), 0);
}

// The library's codes as numbers, not through the header's names, so that a wrong value in
// the header shows here.
TEST_F(SimLgpio, PwmChecksFrequencyAndDutyBeforeTheHandle)
{
    const int h = lgGpiochipOpen(0);
    lgGpioClaimOutput(h, 0, 18, 0);
    // Ordered comparisons with NaN are false, so a check of the form below the lowest or above the
    // highest lets it through. The cases expect exactly that, and leave a NaN call to be decided
    // by the handle.
    const float nan = std::nanf("");
    struct Case {
        int handle;
        float frequency, duty;
        int result;
    };
    // Only h is open, so this number is not in the table.
    const int bad = h + 7;
    // The rows sit at and just beyond the edges of the ranges: 0.1 to 10000 Hz, with 0 accepted as
    // well, and 0 to 100 percent. Here -102 stands for the frequency, -103 for the duty and -5 for
    // the handle. With 0.05 Hz and 101 percent both are wrong, and -102 shows which is checked
    // first.
    const Case cases[] = {
        {h, 0.1f, 0.0f, 0},
        {h, 10000.0f, 100.0f, 0},
        {h, 0.0f, 50.0f, 0},
        {h, 0.05f, 50.0f, -102},
        {h, 10001.0f, 50.0f, -102},
        {h, -1.0f, 50.0f, -102},
        {h, 50.0f, -0.5f, -103},
        {h, 50.0f, 100.5f, -103},
        {h, 5.0f, 101.0f, -103},
        {h, 0.05f, 101.0f, -102},  // the frequency first
        // NaN fails neither range check.
        {h, nan, 50.0f, 0},
        {h, 50.0f, nan, 0},
        // The ranges come before the handle: a bad handle shows only with good values.
        {bad, 0.05f, 50.0f, -102},
        {bad, 50.0f, 100.5f, -103},
        {-78, 20000.0f, 50.0f, -102},
        {bad, 50.0f, 50.0f, -5},
        {bad, nan, 50.0f, -5},
        {bad, 50.0f, nan, -5},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(lgTxPwm(c.handle, 18, c.frequency, c.duty, 0, 0), c.result)
            << "handle " << c.handle << ", " << c.frequency << " Hz, " << c.duty << " %";
    }
    EXPECT_TRUE(epd_sim::findings().empty()) << "line 18 was claimed as an output";

    // A refused range claims nothing, even on a line the handle could claim.
    EXPECT_EQ(lgTxPwm(h, 19, 0.05f, 50.0f, 0, 0), -102);
    EXPECT_EQ(lgGpioClaimInput(h, LG_SET_PULL_UP, 19), 0);
    EXPECT_EQ(lgGpioRead(h, 19), 1) << "an input, not an output driven low";
}

TEST_F(SimLgpio, SpiRefusesWhatSpidevRefuses)
{
    const int s = lgSpiOpen(0, 0, 8000000, 0);
    // Two limits are in play. A length of 4097 passes the count check but is too long for one
    // spidev transfer, while 65537 is refused as a count, with a different code.
    std::vector<char> buffer(65537, 0x00);  // 0x00 is a harmless command to the controller
    std::vector<char> rx(buffer.size());
    EXPECT_EQ(lgSpiWrite(s, buffer.data(), 4096), 4096);
    EXPECT_EQ(lgSpiWrite(s, buffer.data(), 4097), LG_SPI_XFER_FAILED) << "longer than spidev's buffer";
    EXPECT_EQ(lgSpiWrite(s, buffer.data(), 65537), LG_BAD_SPI_COUNT);
    EXPECT_EQ(lgSpiXfer(s, buffer.data(), rx.data(), 4097), LG_SPI_XFER_FAILED);
    EXPECT_EQ(lgSpiRead(s, rx.data(), 65537), LG_BAD_SPI_COUNT);
    EXPECT_EQ(lgSpiRead(s, rx.data(), 4097), LG_SPI_XFER_FAILED);
    // Only the first write may add to this sum. A refused call that recorded its bytes as sent
    // would push it past 4096.
    int sent = 0;
    for (const auto &e : epd_sim::events()) sent += static_cast<int>(e.bytes.size());
    EXPECT_EQ(sent, 4096) << "a refused transfer sends nothing";
}

TEST_F(SimLgpio, ChipInfoNamesEachBoardsChips)
{
    for (epd_sim::Board board : epd_sim::all_boards()) {
        const epd_sim::BoardProfile &profile = epd_sim::board_profile(board);
        SCOPED_TRACE(profile.name);
        epd_sim::Config config;
        // The chip numbers differ between boards, so each profile needs a reset with its own chips
        // before its numbers can be opened.
        config.chips = profile.chips;
        epd_sim::reset(config);
        for (const epd_sim::Chip &chip : profile.chips) {
            const int h = lgGpiochipOpen(chip.number);
            ASSERT_GE(h, 0);
            lgChipInfo_t info;
            // The 0x55 fill makes gaps visible. A field the call does not write would keep it, so
            // lines would be 0x55555555 instead of 54, and a name without its closing zero would
            // run on into letters U.
            std::memset(&info, 0x55, sizeof info);
            ASSERT_EQ(lgGpioGetChipInfo(h, &info), 0);
            EXPECT_EQ(info.lines, 54u);
            EXPECT_EQ(std::string(info.name), "gpiochip" + std::to_string(chip.number));
            EXPECT_EQ(std::string(info.label), chip.label);
        }
    }
    epd_sim::reset();
    // The reset closed the last board's handle, so 0 is unknown. The handle has to be checked
    // before the null pointer is written through.
    EXPECT_EQ(lgGpioGetChipInfo(0, nullptr), LG_BAD_HANDLE);
}

// One fault mode and the read it leads to. The expected value is either a level or a negative
// result code, because lgGpioRead returns both through the same int.
struct BusyCase {
    const char *name;
    unsigned faults;
    int idle_read;  // what the busy line reads with the controller idle
};

TEST_F(SimLgpio, BusyLineUnderFaults)
{
    const std::vector<BusyCase> cases = {
        {"none", epd_sim::kNoFault, 0},
        {"stuck high", epd_sim::kBusyStuckHigh, 1},
        {"read fails", epd_sim::kBusyReadFails, LG_BAD_READ},
        {"no panel: pull-up", epd_sim::kNoPanel, 1},
    };
    for (const BusyCase &c : cases) {
        SCOPED_TRACE(c.name);
        epd_sim::Config config;
        config.faults = c.faults;
        epd_sim::reset(config);
        const int h = lgGpiochipOpen(0);
        // The pull-up decides the last case: with no panel nothing drives the line, so it reads 1.
        // With a panel and no fault, the idle controller holds the line low against the pull-up.
        lgGpioClaimInput(h, LG_SET_PULL_UP, epd_sim::kBusyLine);
        // This asks the controller for its own state, while the read below shows what a program
        // sees. Under the faults the two disagree, so both are checked.
        EXPECT_FALSE(epd_sim::busy());
        EXPECT_EQ(lgGpioRead(h, epd_sim::kBusyLine), c.idle_read);
    }
}

TEST_F(SimLgpio, NoPanelTakesSpiBytesButChangesNothing)
{
    epd_sim::Config config;
    config.faults = epd_sim::kNoPanel;
    epd_sim::reset(config);
    epd_sim_test::Link link(false);  // busy never falls: nothing there drives it
    // With the reset line high, the missing panel is the only reason left for the commands to do
    // nothing.
    lgGpioWrite(link.chip, epd_sim::kResetLine, 1);
    link.cmd(kWriteRamBlackWhite, {0x00, 0x00});
    link.cmd(kDisplayUpdateControl2, {kUpdateFull});
    link.cmd(kMasterActivation);
    link.data({0x01});  // would be a finding with a panel there
    // The data sent was 0x00, so 0xFF here means it did not reach the memory.
    EXPECT_EQ(epd_sim::ram_byte(kWriteRamBlackWhite, 0, 0), 0xFF);
    EXPECT_EQ(epd_sim::redraw_count(), 0);
    EXPECT_TRUE(epd_sim::findings().empty());
    const char b = 0;
    // SPI has no acknowledgement, so the write still reports its full count. A program cannot tell
    // from this result that no panel is there.
    EXPECT_EQ(lgSpiWrite(link.spi, &b, 1), 1);
}

TEST_F(SimLgpio, SpiTransfers)
{
    const int s = lgSpiOpen(0, 0, 8000000, 0);
    char buf[3] = {1, 2, 3};
    EXPECT_EQ(lgSpiWrite(s, buf, 0), LG_BAD_SPI_COUNT);
    EXPECT_EQ(lgSpiWrite(s, buf, -1), LG_BAD_SPI_COUNT);
    EXPECT_EQ(lgSpiRead(s, buf, 3), 3);
    // The buffer held 1, 2 and 3, so the zeros were written by the read. The OR of the three is 0
    // only if each byte is.
    EXPECT_EQ(buf[0] | buf[1] | buf[2], 0) << "no read-back wire: zeros";
    const char tx[2] = {0x12, 0x34};
    char rx[2] = {7, 7};
    EXPECT_EQ(lgSpiXfer(s, tx, rx, 2), 2);
    EXPECT_EQ(rx[0] | rx[1], 0);
    // The event of a two-way transfer keeps the bytes sent, not those received. The reference
    // points into the emulator's own list, so use it before making another recorded call.
    const epd_sim::Event &e = epd_sim::events().back();
    EXPECT_EQ(e.kind, Kind::SpiXfer);
    EXPECT_EQ(e.bytes, (std::vector<uint8_t>{0x12, 0x34}));
}

TEST_F(SimLgpio, SerialPortQueuesWhatItReceives)
{
    const int p = lgSerialOpen("/dev/ttyAMA0", 115200, 0);
    ASSERT_GE(p, 0);
    EXPECT_EQ(lgSerialReadByte(p), LG_SERIAL_READ_NO_DATA) << "nothing received yet";
    char none[4];
    EXPECT_EQ(lgSerialRead(p, none, 4), LG_SERIAL_READ_NO_DATA);
    EXPECT_EQ(lgSerialWrite(p, "x", 0), LG_BAD_SERIAL_PARAM);
    epd_sim::serial_receive({'h', 'i', '!'});
    EXPECT_EQ(lgSerialReadByte(p), 'h');
    char rx[8] = {};
    // A read returns what is queued, not what was asked for. The byte read above took the h, so a
    // request for eight gets the remaining two.
    EXPECT_EQ(lgSerialRead(p, rx, 8), 2);
    EXPECT_EQ(std::string(rx, 2), "i!");
    // Serial writes answer 0 for success, unlike the SPI calls, which answer with the byte count.
    EXPECT_EQ(lgSerialWriteByte(p, 0x41), 0);
    EXPECT_EQ(lgSerialWrite(p, "ok", 2), 0);
    EXPECT_EQ(epd_sim::events().back().bytes, (std::vector<uint8_t>{'o', 'k'}));
    EXPECT_EQ(lgSerialClose(p), 0);
}

TEST_F(SimLgpio, VirtualSleepsMoveTheOneClockAndAreRecorded)
{
    // The timestamp need not start at 0 as clock_ns does, so only the difference is compared. It
    // can be compared exactly, 0.02 s being 20000000 ns, because asking for the time does not move
    // the virtual clock.
    const uint64_t wall_before = lguTimestamp();
    lguSleep(0.02);
    EXPECT_EQ(epd_sim::clock_ns(), 20000000);
    EXPECT_EQ(lguTimestamp() - wall_before, 20000000u) << "timestamps on the same clock";
    EXPECT_NEAR(lguTime(), static_cast<double>(lguTimestamp()) / 1e9, 1e-6);
    lguSleep(0);  // no time at all
    lguSleep(-1);
    // NaN is neither above nor below zero, and converting it to an integer has no defined result
    // in C++, so it must not reach the sum of nanoseconds.
    lguSleep(std::nan(""));
    EXPECT_EQ(epd_sim::clock_ns(), 20000000);
    // All four sleeps are recorded, including the three that took no time. The time queries
    // between them add no events.
    ASSERT_EQ(epd_sim::events().size(), 4u);
    EXPECT_EQ(epd_sim::events()[0].kind, Kind::Sleep);
    EXPECT_DOUBLE_EQ(epd_sim::events()[0].reals.at(0), 0.02);
}

TEST_F(SimLgpio, RealClockSleepsAndReadsTheWallClock)
{
    epd_sim::Config config;
    config.clock = epd_sim::Clock::Real;
    epd_sim::reset(config);
    // The time is taken outside the emulator, so a sleep that moved only an emulated clock would
    // fail here. The bounds are lower ones because a real sleep may run over.
    const auto start = std::chrono::steady_clock::now();
    lguSleep(0.02);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    EXPECT_GE(epd_sim::clock_ns(), 20000000);
    const double wall = std::chrono::duration<double>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    EXPECT_NEAR(lguTime(), wall, 1.0);
}

TEST_F(SimLgpio, BusyPeriodsRunOnTheVirtualClock)
{
    epd_sim::Config config;
    config.timing = epd_sim::Timing::Lifelike;
    epd_sim::reset(config);
    epd_sim_test::Link link;
    link.cmd(0x22, {0xF7});
    link.cmd(0x20);
    // After 14.9 s the refresh is still running, and 0.2 s more makes 15.1 s, just past its end.
    // The sleeps move the virtual clock, so the test does not wait that long.
    lguSleep(14.9);
    EXPECT_TRUE(epd_sim::busy()) << "a full refresh takes 15 s";
    lguSleep(0.2);
    EXPECT_FALSE(epd_sim::busy());
}

TEST_F(SimLgpio, EventsReadAsCallsAndGoToTheTrace)
{
    const std::string trace = scratch_dir() + "sim_lgpio_trace.txt";
    epd_sim::Config config;
    config.trace_path = trace;
    config.timing = epd_sim::Timing::Lifelike;  // busy still high at the read below
    epd_sim::reset(config);
    const int h = lgGpiochipOpen(0);
    lgGpioClaimOutput(h, 0, 17, 0);
    lgGpioClaimOutput(h, 0, 25, 0);
    lgGpioClaimInput(h, 32, 24);
    const int s = lgSpiOpen(0, 0, 8000000, 0);
    lguSleep(0.01);
    lgGpioWrite(h, 17, 1);
    lguSleep(0.01);  // out of the reset's busy time
    const char cmd = kSoftwareReset;
    lgSpiWrite(s, &cmd, 1);
    lgGpioRead(h, 24);
    lguSleep(0.01);
    lgTxPwm(h, 25, 1000.0f, 25.0f, 0, 0);
    lgSerialOpen("/dev/ttyS0", 9600, 0);
    lgGpioWrite(h, 3, 1);  // a finding

    // The handles follow from the shared table: chip 0, SPI 1, serial 2. SPI bytes are in hex,
    // real numbers have six decimals, and dc is the level of the data/command line during the
    // write.
    const std::vector<std::string> expected = {
        "lgGpiochipOpen(0) = 0",
        "lgGpioClaimOutput(0, 0, 17, 0) = 0",
        "lgGpioClaimOutput(0, 0, 25, 0) = 0",
        "lgGpioClaimInput(0, 32, 24) = 0",
        "lgSpiOpen(0, 0, 8000000, 0) = 1",
        "lguSleep(0.010000)",
        "lgGpioWrite(0, 17, 1) = 0",
        "lguSleep(0.010000)",
        "lgSpiWrite(1, [12], 1) = 1 dc=0",
        "lgGpioRead(0, 24) = 1",
        "lguSleep(0.010000)",
        "lgTxPwm(0, 25, 1000.000000, 25.000000, 0, 0) = 0",
        "lgSerialOpen(\"/dev/ttyS0\", 9600, 0) = 2",
        "lgGpioWrite(0, 3, 1) = 0",
    };
    std::vector<std::string> got;
    for (const epd_sim::Event &e : epd_sim::events()) got.push_back(e.str());
    EXPECT_EQ(got, expected);

    epd_sim::reset();  // closes the trace
    const std::vector<std::string> lines = lines_of(read_file(trace));
    // The controller's reading of a command byte comes before the call that carried it.
    std::vector<std::string> want = expected;
    want.insert(want.begin() + 8, "# command: software reset (0x12)");
    want.insert(want.end() - 1, "# finding: write to line 3, which is not claimed");
    EXPECT_EQ(lines, want);
}

// A program run from the environment keeps no event list: the checker works from the
// controller's own state, and the trace file still gets every call.
TEST_F(SimLgpio, WithoutKeptEventsTheCheckerAndTraceStillWork)
{
    const std::string trace = scratch_dir() + "sim_lgpio_kept_trace.txt";
    epd_sim::Config config;
    config.keep_events = false;
    config.trace_path = trace;
    epd_sim::reset(config);
    epd_sim_test::Link link;
    // Each turn sends one command and two data bytes. The unknown command comes after all of them,
    // so its finding shows that the checker still follows the stream at the end.
    for (int i = 0; i < 1000; ++i) link.cmd(0x24, {0xFF, 0xFF});
    link.cmd(0x99);
    EXPECT_TRUE(epd_sim::events().empty());
    EXPECT_EQ(epd_sim::findings(), std::vector<std::string>{"unknown command 0x99"});
    epd_sim::reset();  // closes the trace
    EXPECT_GT(lines_of(read_file(trace)).size(), 6000u) << "every write of the data/command line and every byte";
}

// Every code the project meets, with the library's value and text.
TEST_F(SimLgpio, ErrorCodesAndTextsAreTheLibrarys)
{
    struct Code {
        int name;  // the header's constant
        int value;
        const char *text;
    };
    const Code codes[] = {
        {LG_OKAY, 0, "No error"},
        {LG_INIT_FAILED, -1, "initialisation failed"},
        {LG_BAD_HANDLE, -5, "unknown handle"},
        {LG_NOT_PERMITTED, -7, "GPIO operation not permitted"},
        {LG_GPIO_IN_USE, -11, "GPIO already in use"},
        {LG_I2C_OPEN_FAILED, -26, "can not open I2C device"},
        {LG_SERIAL_OPEN_FAILED, -27, "can not open serial device"},
        {LG_SPI_OPEN_FAILED, -28, "can not open SPI device"},
        {LG_BAD_SPI_COUNT, -43, "bad SPI count"},
        {LG_SERIAL_READ_NO_DATA, -46, "ser read no data available"},
        {LG_SPI_XFER_FAILED, -48, "spi xfer/read/write failed"},
        {LG_BAD_READ, -76, "bad GPIO read"},
        {LG_BAD_WRITE, -77, "bad GPIO write"},
        {LG_CANNOT_OPEN_CHIP, -78, "can not open gpiochip"},
        {LG_GPIO_BUSY, -79, "GPIO busy"},
        {LG_GPIO_NOT_ALLOCATED, -80, "GPIO not allocated"},
        {LG_NOT_A_GPIOCHIP, -81, "not a gpiochip"},
        {LG_BAD_CONFIG_FILE, -91, "bad configuration file"},
        {LG_BAD_CONFIG_VALUE, -92, "bad configuration value"},
        {LG_NO_PERMISSIONS, -93, "no permission to perform action"},
        {LG_BAD_PWM_FREQ, -102, "bad PWM frequency"},
        {LG_BAD_PWM_DUTY, -103, "bad PWM dutycycle"},
        {LG_GPIO_NOT_AN_OUTPUT, -104, "GPIO not set as an output"},
    };
    for (const Code &c : codes) {
        EXPECT_EQ(c.name, c.value) << c.text;
        // The text is looked up by the literal number, not by the header's constant, so a wrong
        // constant cannot hide a wrong text.
        EXPECT_STREQ(lguErrorText(c.value), c.text) << c.value;
    }
    EXPECT_EQ(LG_BAD_I2C_BUS, -29);
    EXPECT_EQ(LG_BAD_SERIAL_PARAM, -40);
    // An unknown code gives a fixed text, not a null pointer, so a caller can print it directly.
    EXPECT_STREQ(lguErrorText(-9999), "unknown error");
}

}  // namespace
