// The panel link: line and SPI set-up, framing, set-up sequences, refreshes, sleep, clears
// and the busy wait, as the emulator records them on the wire.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "2in13_epd.h"
#include "board_lgpio.h"
#include "epd_commands.h"
#include "lgpio.h"
#include "support/panel_fixture.h"
#include "support/traffic.h"
#include "support/scratch.h"

namespace {

using Kind = epd_sim::Event::Kind;
using Tokens = std::vector<std::string>;
using epd_traffic::command;
using epd_traffic::join;

// Adds nothing to PanelTest; the name groups the tests here. They use its start(), which brings up
// an emulated panel with a given configuration, and init_output, what the driver printed
// meanwhile.
class DriverLink : public PanelTest {};

TEST_F(DriverLink, GpioInitClaimsTheLinesAndOpensSpi)
{
    // Closes the link that is already open and empties the emulator's record, so the test sees one
    // complete initialisation with handles counted from 0.
    Gpio_unexport();
    epd_sim::reset();
    OutputCapture printed(1);
    EPD_GPIO_Init();
    EXPECT_EQ(printed.take(), "open pi gpiochip\nInit gpio for lgpio\r\n");
    EXPECT_FALSE(EPD_Failed());

    const auto &e = epd_sim::events();
    // The order matters as well as the number: the chip has to be open before its lines can be
    // claimed, and its handle is passed to each claim.
    ASSERT_EQ(e.size(), 6u);
    EXPECT_EQ(e[0].kind, Kind::ChipOpen);
    EXPECT_EQ(e[0].args, (std::vector<int>{0}));
    const int chip = e[0].result;
    EXPECT_EQ(e[1].kind, Kind::ChipInfo) << "the chip's label names the board";
    EXPECT_EQ(e[2].kind, Kind::ClaimOutput);
    // The arguments are the chip handle, the flags, the line and the level it starts at.
    EXPECT_EQ(e[2].args, (std::vector<int>{chip, 0, RST_LINE, 0})) << "reset held low";
    EXPECT_EQ(e[3].kind, Kind::ClaimOutput);
    EXPECT_EQ(e[3].args, (std::vector<int>{chip, 0, DC_LINE, 0}));
    EXPECT_EQ(e[4].kind, Kind::ClaimInput);
    EXPECT_EQ(e[4].args, (std::vector<int>{chip, LG_SET_PULL_UP, BUSY_LINE}));
    EXPECT_EQ(e[5].kind, Kind::SpiOpen);
    // SPI device 0, channel 0, at 8 MHz with no flags.
    EXPECT_EQ(e[5].args, (std::vector<int>{0, 0, 8000000, 0}));
    EXPECT_EQ(SPI_handle, e[5].result);
    EXPECT_EQ(SPI_handle, 1) << "one handle table: the chip is 0, SPI 1";
}

TEST_F(DriverLink, FailedOpensAreReportedAndRemembered)
{
    struct Case {
        unsigned fault;
        std::string first_lines;
    };
    // The messages are compared from the start of the output and no further, since more lines may
    // follow them. The set-up line is printed even when the chip did not open, so it is no sign of
    // success; EPD_Failed() is.
    const Case cases[] = {
        {epd_sim::kSpiOpenFails, "open pi gpiochip\nInit gpio for lgpio\r\nlgpio lib init failed! \r\n"},
        {epd_sim::kChipOpenFails, "gpiochip0 open failed\n"},
    };
    for (const auto &c : cases) {
        epd_sim::Config config;
        config.faults = c.fault;
        start(config);
        EXPECT_EQ(init_output.substr(0, c.first_lines.size()), c.first_lines);
        EXPECT_NE(init_output.find("Init gpio for lgpio\r\n"), std::string::npos);
        EXPECT_TRUE(EPD_Failed());
    }
}

// Counts the recorded events of one kind since the record was last cleared or the emulator
// restarted.
int events_of(Kind kind)
{
    int count = 0;
    for (const auto &e : epd_sim::events()) {
        count += e.kind == kind;
    }
    return count;
}

// After the link failed nothing more goes out on SPI or the lines, whatever the caller does.
TEST_F(DriverLink, AFailedLinkIsReportedWithLgpiosReasonAndSendsNothing)
{
    struct Case {
        const char *name;
        unsigned faults;
        std::vector<int> held;
        std::string says;
    };
    const Case cases[] = {
        {"dc line held", 0, {DC_LINE}, "GPIO 25 could not be claimed (GPIO busy)"},
        {"reset line held", 0, {RST_LINE}, "GPIO 17 could not be claimed (GPIO busy)"},
        {"no gpio chip", epd_sim::kChipOpenFails, {}, "could not be opened (can not open gpiochip)"},
        {"no spi", epd_sim::kSpiOpenFails, {}, "could not be opened (can not open SPI device)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        epd_sim::Config config;
        config.faults = c.faults;
        // A line held elsewhere lets the chip open but makes the claim fail, which is a different
        // path from a chip or SPI device that does not open.
        config.held_lines = c.held;
        start(config);
        EXPECT_NE(init_output.find(c.says), std::string::npos) << init_output;
        EXPECT_NE(init_output.find("Init gpio for lgpio\r\n"), std::string::npos);
        EXPECT_TRUE(EPD_Failed());
        // Set-up, a full frame and sleep are all tried. Even the last sleep command that follows a
        // failed busy wait is not sent here, because there is no link to send it over.
        EPD_HW_Init();
        EPD_WhiteScreen_White();
        EPD_DeepSleep();
        EXPECT_EQ(events_of(Kind::SpiWrite), 0);
        EXPECT_EQ(events_of(Kind::Write), 0);
        EXPECT_EQ(events_of(Kind::Read), 0) << "no busy wait on a dead link";
    }
}

TEST_F(DriverLink, AFailedSpiWriteEndsTheLink)
{
    // Closed behind the driver's back: SPI_handle keeps its number, so the next write fails with
    // an unknown handle.
    lgSpiClose(SPI_handle);  // the device went away
    epd_sim::clear_events();
    OutputCapture printed(1);
    EPD_HW_Init();
    EPD_WhiteScreen_White();
    const std::string said = printed.take();
    EXPECT_EQ(said, "SPI write to the e-Paper failed (unknown handle); nothing more is sent to it.\n");
    EXPECT_TRUE(EPD_Failed());
    // The first byte meets the error and is the last one tried. Without the remembered failure the
    // thousands of bytes of the clear would each fail in turn.
    EXPECT_EQ(events_of(Kind::SpiWrite), 1);
}

// Set-up and clear together send commands, short arguments and long runs of data, so both levels
// of the DC line are covered.
TEST_F(DriverLink, EveryByteIsItsOwnTransferFramedByTheDcLine)
{
    EPD_HW_Init();
    EPD_WhiteScreen_White();
    EXPECT_TRUE(epd_traffic::every_byte_framed());
}

// One driver operation and the traffic it must cause, with long runs of equal bytes folded into
// one token.
struct Sequence {
    const char *name;
    std::function<void()> run;
    Tokens expected;
};

TEST_F(DriverLink, SequencesSendExactlyTheirBytes)
{
    using epd_traffic::command;
    using epd_traffic::command_spaced;
    using epd_traffic::join;
    // Held low 10 ms, then 10 ms before the controller is spoken to.
    const Tokens reset_pulse = {"rst 0", "sleep 10ms", "rst 1", "sleep 10ms"};
    const Tokens busy = {"busy"};
    // The refreshes differ in the option byte alone; activation and the busy wait after it are
    // common to them.
    auto refresh = [&](uint8_t option) {
        return join({command(kDisplayUpdateControl2, {option}), command(kMasterActivation), busy});
    };
    // X addresses count bytes and Y addresses count rows, low byte first: 0 to 0x0F is 16 bytes, 0
    // to 0xF9 is 250 rows. The X counter starts at the end the entry mode walks away from, 0x0F
    // when decrementing and 0 when incrementing. The fast set-up does not wait between the reset
    // pulse and the software reset, as the other two do. The fast clear writes FF to the red RAM
    // after its refresh, once the 00 that means no red has been used.
    const std::vector<Sequence> sequences = {
        {"full set-up", EPD_HW_Init,
         join({reset_pulse, busy, command(kSoftwareReset), busy,
               command_spaced(kDriverOutputControl, {0xF9, 0x00, 0x00}),
               command(kDataEntryMode, {kXDecrementYIncrement}),
               command(kRamXWindow, {0x0F, 0x00}),
               command(kRamYWindow, {0x00, 0x00, 0xF9, 0x00}),
               command(kRamXCounter, {0x0F}),
               command(kRamYCounter, {0x00, 0x00}),
               command(kBorderWaveform, {kBorderFullRefresh}),
               command(kDisplayUpdateControl1, {kUpdateRamAsWritten, kSourceFromS8}),
               command(kTemperatureSensor, {kInternalTemperatureSensor}), busy})},
        {"paint set-up", EPD_HW_Init_GUI,
         join({reset_pulse, busy, command(kSoftwareReset), busy,
               command_spaced(kDriverOutputControl, {0xF9, 0x00, 0x00}),
               command(kDataEntryMode, {kXIncrementYIncrement}),
               command(kRamXWindow, {0x00, 0x0F}),
               command(kRamYWindow, {0x00, 0x00, 0xF9, 0x00}),
               command(kBorderWaveform, {kBorderFullRefresh}),
               command(kTemperatureSensor, {kInternalTemperatureSensor}),
               command(kRamXCounter, {0x00}),
               command(kRamYCounter, {0x00, 0x00}), busy})},
        {"fast set-up", EPD_HW_Init_Fast,
         join({reset_pulse, command(kSoftwareReset), busy,
               command(kDriverOutputControl, {0x27, 0x01, 0x00}),
               command(kDataEntryMode, {kXDecrementYIncrement}),
               command(kRamXWindow, {0x0F, 0x00}),
               command(kRamYWindow, {0x00, 0x00, 0xF9, 0x00}),
               command(kTemperatureSensor, {kInternalTemperatureSensor}),
               refresh(kLoadTemperatureAndWaveform),
               command(kRamXCounter, {0x0F}),
               command(kRamYCounter, {0x00, 0x00}),
               command(kTemperatureRegister, {0x64, 0x00}),
               refresh(kLoadWaveform)})},
        {"full refresh", EPD_Update, refresh(kUpdateFull)},
        {"fast refresh", EPD_Update_Fast, refresh(kUpdateFast)},
        {"base-map refresh", EPD_Update_BaseMap, refresh(kUpdateBaseMap)},
        {"partial refresh", EPD_Part_Update, refresh(kUpdatePartial)},
        {"deep sleep", EPD_DeepSleep,
         join({command(kDeepSleepMode, {kEnterDeepSleep}), {"sleep 100ms"}})},
        // clang-format off
        {"white clear", EPD_WhiteScreen_White,
         join({command(kWriteRamBlackWhite), {"data FF x4000"}, command(kWriteRamRed),
               {"data 00 x4000"}, refresh(kUpdateFull)})},
        {"fast white clear", EPD_WhiteScreen_White_Fast,
         join({command(kBorderWaveform, {kBorderFullRefresh}), command(kWriteRamBlackWhite),
               {"data FF x4000"}, command(kWriteRamRed), {"data 00 x4000"},
               refresh(kUpdateFast), command(kWriteRamRed), {"data FF x4000"}})},
        // clang-format on
    };
    for (const auto &s : sequences) {
        SCOPED_TRACE(s.name);
        // A fresh panel for each sequence, so a failure or a sleeping controller left by one can't
        // alter the next.
        start(epd_sim::Config{});
        EPD_HW_Init();  // every sequence meets a controller that has been set up
        epd_sim::clear_events();
        s.run();
        // The whole recording is compared, so an extra byte, a missing wait or a changed order
        // fails the test, not just a wrong value.
        EXPECT_EQ(epd_traffic::collapse(epd_traffic::tokens()), s.expected);
        EXPECT_FALSE(EPD_Failed());
        // The findings are the emulator's own complaints about how it was driven; an empty list
        // means it had none.
        EXPECT_EQ(epd_sim::findings(), std::vector<std::string>{});
    }
}

TEST_F(DriverLink, WhiteClearShowsAWhitePanel)
{
    EPD_HW_Init();
    EPD_WhiteScreen_White();
    // The picture is read after the panel has gone to sleep, as e-paper keeps its image without
    // being driven.
    EPD_DeepSleep();
    EXPECT_EQ(epd_sim::redraw_count(), 1);
    for (const auto &row : epd_sim::landscape_ascii()) {
        ASSERT_EQ(row, std::string(250, '.'));
    }
    EXPECT_TRUE(epd_sim::asleep());
    EXPECT_EQ(epd_sim::findings(), std::vector<std::string>{});
}

TEST_F(DriverLink, WakingFromDeepSleepKeepsTheControllersWaits)
{
    EPD_HW_Init();
    EPD_DeepSleep();
    // A wait for busy to fall would not end here, so a set-up has to send its reset pulse before
    // it first reads the line.
    EXPECT_TRUE(epd_sim::busy()) << "busy stays high in deep sleep";
    // The first set-up wakes the controller; the other two then run on one that is already awake.
    // All three begin with the reset pulse, so either state will do.
    EPD_HW_Init();
    EPD_HW_Init_Fast();
    EPD_HW_Init_GUI();
    EXPECT_FALSE(epd_sim::asleep());
    EXPECT_EQ(epd_sim::findings(), std::vector<std::string>{});
}

// BUSY is the one line the driver claims as an input, so each recorded read is a look at it.
int busy_reads()
{
    int reads = 0;
    for (const auto &e : epd_sim::events()) {
        reads += e.kind == Kind::Read;
    }
    return reads;
}

TEST_F(DriverLink, BusyWaitPausesBetweenReadsUntilTheRefreshEnds)
{
    epd_sim::Config config;
    // With life-like timing the refresh takes emulated time, which gives the wait something to
    // poll.
    config.timing = epd_sim::Timing::Lifelike;
    start(config);
    EPD_HW_Init();
    epd_sim::clear_events();
    EPD_Part_Update();  // busy for about 0.6 s
    EXPECT_FALSE(EPD_Failed());
    EXPECT_FALSE(epd_sim::busy());
    // A read every few milliseconds; a loop without a pause reads millions of times.
    EXPECT_GT(busy_reads(), 20);
    // Over about 0.6 s the two bounds put the average gap between reads between 0.6 ms and 30 ms.
    EXPECT_LT(busy_reads(), 1000);
}

TEST_F(DriverLink, BusyStuckHighEndsAtTheLimitAndLaterWaitsFailAtOnce)
{
    epd_sim::Config config;
    config.faults = epd_sim::kBusyStuckHigh;
    start(config);
    // The limit is in milliseconds: 50 here is the 50,000,000 ns checked below.
    EPD_Set_Busy_Timeout(50);
    OutputCapture printed(1);
    Epaper_READBUSY();
    const std::string said = printed.take();
    EXPECT_GE(epd_sim::clock_ns(), 50000000) << "slept out the limit";
    // The clock is compared as it stands, not against an earlier reading, so the time used since
    // start() has to fit in the 11 ms of room too.
    EXPECT_LT(epd_sim::clock_ns(), 61000000) << "and not much more";
    EXPECT_NE(said.find("did not answer"), std::string::npos) << said;
    EXPECT_NE(said.find("wiring"), std::string::npos) << said;
    EXPECT_TRUE(EPD_Failed());

    epd_sim::clear_events();
    OutputCapture printed_again(1);
    // The failure is remembered, so this wait returns before it reads the line. Otherwise every
    // later step of a program would sit out the full limit again.
    Epaper_READBUSY();
    EXPECT_EQ(printed_again.take(), "") << "said once";
    EXPECT_EQ(busy_reads(), 0) << "fails at once";
}

TEST_F(DriverLink, FailedBusyReadIsAFailureAtOnce)
{
    epd_sim::Config config;
    config.faults = epd_sim::kBusyReadFails;
    start(config);
    OutputCapture printed(1);
    Epaper_READBUSY();
    const std::string said = printed.take();
    // An error from the read must not pass for a busy level: it ends the wait on the first read
    // instead of being polled until the limit.
    EXPECT_EQ(busy_reads(), 1);
    EXPECT_NE(said.find("could not be read"), std::string::npos) << said;
    EXPECT_TRUE(EPD_Failed());
}

// After a failed wait nothing more goes out, whatever is called, until EPD_DeepSleep
// sends its one attempt: a reset pulse that ends what the controller does, then deep sleep.
TEST_F(DriverLink, AfterAFailedWaitOnlyOneLastSleepGoesOut)
{
    epd_sim::Config config;
    config.faults = epd_sim::kBusyStuckHigh;
    start(config);
    EPD_Set_Busy_Timeout(50);
    {
        OutputCapture printed(1);
        // The set-up waits for busy right after its reset pulse, so the link fails there, before
        // the software reset is sent.
        EPD_HW_Init();
    }
    ASSERT_TRUE(EPD_Failed());
    epd_sim::clear_events();
    // A frame, a set-up, a single command and a partial update: the block has to hold at the
    // lowest level as well as in the larger operations.
    EPD_WhiteScreen_White();
    EPD_HW_Init_GUI();
    Epaper_Write_Command(kWriteRamBlackWhite);
    // A window of 4 by 8 pixels is 32 bits, so four bytes hold it.
    uint8_t window[4] = {};
    EPD_Dis_Part(0, 0, window, 4, 8);
    EXPECT_EQ(epd_traffic::tokens(), Tokens{}) << "nothing after the failed wait";
    // The first call sends the pulse and the sleep command. The second must add nothing, so the
    // expected tokens list them once.
    EPD_DeepSleep();
    EPD_DeepSleep();
    EXPECT_EQ(epd_traffic::tokens(),
              join({{"rst 0", "sleep 10ms", "rst 1", "sleep 10ms"},
                    command(kDeepSleepMode, {kEnterDeepSleep}),
                    {"sleep 100ms"}}))
        << "one attempt, however often asked";
}

// A stop request lets a refresh that ends within a second finish; a longer one is given up
// a second after the request, and counts as stopped, not as failed.
TEST_F(DriverLink, AStopRequestEndsALongWaitWithinASecond)
{
    epd_sim::Config config;
    config.timing = epd_sim::Timing::Lifelike;
    start(config);
    EPD_HW_Init();
    // The request comes before either refresh starts, so both waits run with it already pending.
    EPD_Request_Stop();
    EPD_Part_Update();  // busy for about 0.6 s
    EXPECT_FALSE(EPD_Stopped()) << "the partial refresh ended within the second";
    EXPECT_FALSE(epd_sim::busy());

    // Measured from just before the full refresh. The second of grace is counted anew in this
    // wait: the 0.6 s the partial refresh took after the same request does not shorten it.
    const int64_t before = epd_sim::clock_ns();
    std::string said;
    {
        OutputCapture printed(1);
        EPD_Update();  // busy for about 15 s
        said = printed.take();
    }
    EXPECT_NE(said.find("still busy when asked to stop"), std::string::npos) << said;
    const int64_t waited = epd_sim::clock_ns() - before;
    EXPECT_GE(waited, 1000000000) << "a second of grace";
    // Far below the 15 s of the refresh, so the wait was given up and did not run to its end.
    EXPECT_LT(waited, 1100000000);
    EXPECT_TRUE(EPD_Stopped());
    // Stopped and failed are separate states, so a caller can tell a run that was asked to end
    // from a broken panel. Both keep further traffic back.
    EXPECT_FALSE(EPD_Failed());

    epd_sim::clear_events();
    EPD_WhiteScreen_White();
    EXPECT_EQ(epd_traffic::tokens(), Tokens{});
    EPD_DeepSleep();
    // The controller is still busy with the abandoned refresh, so a sleep command sent without the
    // pulse would reach it in the middle of its work.
    EXPECT_EQ(epd_traffic::tokens().front(), "rst 0") << "the reset pulse ends the refresh";
    EXPECT_EQ(epd_sim::findings(), std::vector<std::string>{});
}

// A second init starts afresh: the first one's handles are closed, not leaked, and its
// claims do not make the new ones fail.
TEST_F(DriverLink, ASecondInitClosesTheFirstLinkAndOpensItAgain)
{
    // The old handles are noted now because the second init overwrites both variables.
    const int chip = Gpio_handle, spi = SPI_handle;
    std::string said;
    {
        OutputCapture printed(1);
        EPD_GPIO_Init();
        said = printed.take();
    }
    EXPECT_EQ(said, init_output) << "the same lines, no complaint of a busy line";
    EXPECT_FALSE(EPD_Failed());
    const auto &e = epd_sim::events();
    ASSERT_GE(e.size(), 2u);
    // SPI is closed before the chip, and both before anything is opened again. Lines still claimed
    // by the first link would be refused to the second as busy.
    EXPECT_EQ(e[0].kind, Kind::SpiClose);
    EXPECT_EQ(e[0].args, (std::vector<int>{spi}));
    EXPECT_EQ(e[1].kind, Kind::ChipClose);
    EXPECT_EQ(e[1].args, (std::vector<int>{chip}));
    // Freed slots are handed out again, so equal numbers show that both handles were given back; a
    // leaked one would push the new handles to higher numbers.
    EXPECT_EQ(Gpio_handle, chip) << "the same slots again: nothing leaked";
    EXPECT_EQ(SPI_handle, spi);
    // Sends a real frame over the new link, since matching handles alone would not show that it
    // works.
    EPD_HW_Init();
    EPD_WhiteScreen_White();
    EXPECT_FALSE(EPD_Failed());
    EXPECT_EQ(epd_sim::findings(), std::vector<std::string>{});
}

}  // namespace
