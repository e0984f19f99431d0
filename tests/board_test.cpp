// The board layer: which chip it opens for which Pi, and that every wrapper hands lgpio
// exactly its arguments.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "board_lgpio.h"
#include "epd_sim.h"
#include "lgpio.h"
#include "support/scratch.h"

namespace {

using Kind = epd_sim::Event::Kind;

// The temporary stream is destroyed at the end of its statement, so the text is flushed and the
// file closed before the path is returned and Lgpio_export opens it. Callers keep the returned
// string alive, because Lgpio_cpuinfo_path holds just a pointer into it.
std::string write_cpuinfo(const std::string &name, const std::string &text)
{
    std::string path = scratch_dir() + name;
    std::ofstream(path) << text;
    return path;
}

using epd_sim::Board;

// The chip number behind the handle Lgpio_export kept, from the recorded opens.
int chip_of_handle(int handle)
{
    // The loop does not stop at the first match: lgpio hands out closed numbers again, so the
    // latest open that gave this handle is the one that counts. The result is -1 if no recorded
    // open gave it.
    int chip = -1;
    for (const auto &e : epd_sim::events()) {
        if (e.kind == Kind::ChipOpen && e.result == handle) {
            chip = e.args.at(0);
        }
    }
    return chip;
}

int open_chip_handles()
{
    int open = 0;
    for (const auto &e : epd_sim::events()) {
        // A comparison adds or subtracts 1 or 0. Failed opens have a negative result and are not
        // counted, and a close counts once it has succeeded: two good opens, one failed open and
        // one good close give 1.
        open += e.kind == Kind::ChipOpen && e.result >= 0;
        open -= e.kind == Kind::ChipClose && e.result == 0;
    }
    return open;
}

// Every board and kernel the emulator knows: the header's chip is found by its label (or,
// without labels, by the model), and every other chip opened on the way is closed again.
TEST(BoardExport, FindsTheHeadersChipOnEveryBoard)
{
    for (Board board : epd_sim::all_boards()) {
        const epd_sim::BoardProfile &profile = epd_sim::board_profile(board);
        SCOPED_TRACE(profile.name);
        epd_sim::Config config;
        config.chips = profile.chips;
        epd_sim::reset(config);
        const std::string path = write_cpuinfo(std::string(profile.name) + ".cpuinfo", profile.cpuinfo);
        Lgpio_cpuinfo_path = path.c_str();

        OutputCapture printed(1);
        const int result = Lgpio_export();
        const std::string output = printed.take();
        // The default goes back before `path` is destroyed at the end of this round, so the global
        // pointer never outlives its string.
        Lgpio_cpuinfo_path = "/proc/cpuinfo";

        int header = -1;
        bool rp1 = false;
        for (const epd_sim::Chip &chip : profile.chips) {
            if (chip.header) {
                header = chip.number;
                rp1 = chip.label == "pinctrl-rp1";
            }
        }
        // Either sign is enough to expect the Pi 5 message: the header chip's label, or "Pi 5" in
        // cpuinfo for a profile without that label.
        const bool pi5_family = rp1 || profile.cpuinfo.find("Pi 5") != std::string::npos;
        EXPECT_EQ(result, 0);
        EXPECT_EQ(output, pi5_family ? "open pi 5 gpiochip\n" : "open pi gpiochip\n");
        EXPECT_EQ(chip_of_handle(Gpio_handle), header);
        EXPECT_EQ(open_chip_handles(), 1) << "chips that are not the header's are closed";
    }
}

TEST(BoardExport, NeedsNoCpuinfoWhenTheChipNamesTheBoard)
{
    epd_sim::Config config;
    config.chips = epd_sim::board_profile(Board::Cm5OldKernel).chips;
    epd_sim::reset(config);
    // With no file to read, success and the Pi 5 message can come only from the chips themselves.
    Lgpio_cpuinfo_path = "/no/such/cpuinfo";
    OutputCapture printed(1);
    EXPECT_EQ(Lgpio_export(), 0);
    EXPECT_EQ(printed.take(), "open pi 5 gpiochip\n");
    Lgpio_cpuinfo_path = "/proc/cpuinfo";
    EXPECT_EQ(chip_of_handle(Gpio_handle), 4);
}

// One row of the table below. Where `result` is 0, the first entry of `chips` must be the one
// Lgpio_export is to open. `name` becomes part of the scratch file's name and the test's name, so
// it keeps to letters, digits and underscores, and no two rows share one.
struct ModelCase {
    const char *name;
    std::vector<epd_sim::Chip> chips;
    std::string cpuinfo;  // empty: the file does not exist
    unsigned faults;
    std::string output;
    int result;
};

const std::string kPi4Info =
    "processor\t: 0\nHardware\t: BCM2835\nModel\t\t: Raspberry Pi 4 Model B Rev 1.4\n";
const std::string kPi5Info =
    "processor\t: 0\nRevision\t: d04170\nModel\t\t: Raspberry Pi 5 Model B Rev 1.0\n";
// "Pi 5" across the model reader's 512-byte blocks must still be seen.
const std::string kPi5AcrossBlocks = std::string(510, 'x') + "\nRaspberry Pi 5\n";
// A Pi's cpuinfo is a few KB; the model reader looks at the first 64 KiB only.
constexpr std::size_t kReadPart = 65536;
// `tail` ending at `size` bytes, after filler lines.
std::string ending_at(std::size_t size, const std::string &tail)
{
    // The subtraction is unsigned, so `tail` must not be longer than `size`; a longer one would
    // wrap to a huge length.
    std::string text(size - tail.size(), 'x');
    // Offsets 63, 127, 191 and so on become newlines, which gives filler lines of 63 characters
    // and their newline.
    for (std::size_t i = 63; i < text.size(); i += 64) {
        text[i] = '\n';
    }
    return text + tail;
}
// The model stands at the very start and 1 MiB of filler follows, so a file longer than the read
// part must still give its model when the name lies inside that part.
const std::string kPi5ThenMore = kPi5Info + ending_at(1 << 20, "\n");
// The model line's newline is byte 65536 of the file, the last one inside the read part, so a
// limit one block too short would miss it.
const std::string kPi5EndingTheReadPart = ending_at(kReadPart, "\nModel\t\t: Raspberry Pi 5\n");
// The filler takes exactly 65536 bytes, so the model line begins at the first byte after the read
// part.
const std::string kPi5PastTheReadPart = ending_at(kReadPart, "\n") + "Model\t\t: Raspberry Pi 5\n";
// The file is exactly as long as the read part. Reaching the limit must not by itself make the
// model unknown; compare the previous text, which goes on past it.
const std::string kPi4FillingTheReadPart = ending_at(kReadPart, kPi4Info);
const std::vector<epd_sim::Chip> kUnlabelled0 = {{0, "", true}};
// Chip 4 is the sole chip here, so a Pi 5 row that succeeds with it has opened number 4. With the
// list above, the same model has to settle for chip 0.
const std::vector<epd_sim::Chip> kUnlabelled4 = {{4, "", true}};

// Without a chip that names itself, the model in cpuinfo decides, with its messages.
class BoardExport : public testing::TestWithParam<ModelCase> {};

TEST_P(BoardExport, FallsBackToTheModel)
{
    const ModelCase &c = GetParam();
    epd_sim::Config config;
    config.chips = c.chips;
    config.faults = c.faults;
    epd_sim::reset(config);
    std::string path = c.cpuinfo.empty() ? scratch_dir() + "no-such-cpuinfo"
                                         : write_cpuinfo(std::string(c.name) + ".cpuinfo", c.cpuinfo);
    Lgpio_cpuinfo_path = path.c_str();
    // A marker that no open is expected to return: if Lgpio_export succeeded without storing its
    // handle, chip_of_handle would find no such open and give -1 instead of the chip's number.
    Gpio_handle = 12345;

    OutputCapture printed(1);
    int result = Lgpio_export();
    std::string output = printed.take();
    Lgpio_cpuinfo_path = "/proc/cpuinfo";

    EXPECT_EQ(output, c.output);
    EXPECT_EQ(result, c.result);
    // A failed open must leave lgpio's error in Gpio_handle. For an undetermined model the handle
    // is not checked, only the message and the result.
    if (c.result == 0) {
        EXPECT_EQ(chip_of_handle(Gpio_handle), c.chips.at(0).number);
    } else if (c.faults & epd_sim::kChipOpenFails) {
        EXPECT_EQ(Gpio_handle, LG_CANNOT_OPEN_CHIP);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Models, BoardExport,
    testing::Values(
        ModelCase{"pi4", kUnlabelled0, kPi4Info, 0, "open pi gpiochip\n", 0},
        ModelCase{"pi5_old_kernel", kUnlabelled4, kPi5Info, 0, "open pi 5 gpiochip\n", 0},
        ModelCase{"pi5_new_kernel", kUnlabelled0, kPi5Info, 0, "open pi 5 gpiochip\n", 0},
        ModelCase{"pi5_across_blocks", kUnlabelled4, kPi5AcrossBlocks, 0, "open pi 5 gpiochip\n", 0},
        ModelCase{"pi5_in_a_long_file", kUnlabelled4, kPi5ThenMore, 0, "open pi 5 gpiochip\n", 0},
        ModelCase{"pi5_ending_the_read_part", kUnlabelled4, kPi5EndingTheReadPart, 0,
                  "open pi 5 gpiochip\n", 0},
        ModelCase{"pi4_filling_the_read_part", kUnlabelled0, kPi4FillingTheReadPart, 0,
                  "open pi gpiochip\n", 0},
        // Longer than a Pi's could be, with no "Pi 5" where it was read: not a model known.
        ModelCase{"pi5_past_the_read_part", kUnlabelled4, kPi5PastTheReadPart, 0,
                  "The Raspberry PI model is not determine!\n", -1},
        ModelCase{"pi4_chip_fails", kUnlabelled0, kPi4Info, epd_sim::kChipOpenFails,
                  "gpiochip0 open failed\n", -1},
        ModelCase{"pi5_chip_fails", kUnlabelled4, kPi5Info, epd_sim::kChipOpenFails,
                  "gpiochip4 open failed\n", -1},
        ModelCase{"no_cpuinfo", kUnlabelled0, "", 0, "The Raspberry PI model is not determine!\n", -1}),
    [](const testing::TestParamInfo<ModelCase> &info) { return std::string(info.param.name); });

// A cpuinfo that never ends (a device file) is read only so far. Run in a child process, so
// that a read that does not stop fails the test instead of hanging it.
TEST(BoardExport, ModelReadStopsOnAFileThatNeverEnds)
{
    epd_sim::Config config;
    config.chips = kUnlabelled0;
    epd_sim::reset(config);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    // Text still buffered here would be copied into the child by fork, and the child's own flush
    // would then send it down the pipe and spoil the comparison of the output.
    std::fflush(stdout);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        // SIGALRM ends the child after 20 seconds by default, which the parent sees through
        // WIFSIGNALED.
        alarm(20);
        Lgpio_cpuinfo_path = "/dev/zero";
        const int result = Lgpio_export();
        // _exit does not flush stdio, so the message has to be pushed into the pipe first. _exit
        // is used so that the child does not run the exit handlers it inherited from the test
        // program.
        std::fflush(stdout);
        _exit(result == -1 ? 0 : 1);
    }
    // The parent's copy of the write end must be closed, or the read loop below would never see
    // the end of the pipe, even after the child has gone.
    close(out[1]);
    std::string output;
    char buffer[256];
    // The pipe is drained before waitpid, so the child cannot block on a full pipe while the
    // parent waits for it. The loop ends at 0, the end of the output, or at an error.
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<std::size_t>(got));
    }
    close(out[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_FALSE(WIFSIGNALED(status)) << "Lgpio_export never returned (signal " << WTERMSIG(status) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "Lgpio_export returned other than -1";
    EXPECT_EQ(output, "The Raspberry PI model is not determine!\n");
}

// Each test starts with a chip opened through Lgpio_export as on a Pi 4 and with an empty event
// list, so the events it sees are those of its own calls. `path_` is a member, so the file exists
// before SetUp points the global at it.
class BoardWrappers : public testing::Test {
protected:
    void SetUp() override
    {
        epd_sim::reset();
        Lgpio_cpuinfo_path = path_.c_str();
        OutputCapture printed(1);
        ASSERT_EQ(Lgpio_export(), 0);
        printed.take();
        Lgpio_cpuinfo_path = "/proc/cpuinfo";
        epd_sim::clear_events();
    }
    const epd_sim::Event &only_event()
    {
        // EXPECT rather than ASSERT, because ASSERT can be used only in functions that return
        // void. The returned reference points into the emulator's list, so it must be used before
        // the events are cleared again.
        EXPECT_EQ(epd_sim::events().size(), 1u);
        return epd_sim::events().back();
    }
    std::string path_ = write_cpuinfo("wrappers.cpuinfo", kPi4Info);
};

TEST_F(BoardWrappers, PinModesClaimOutputLowOrInputWithPullUp)
{
    EXPECT_EQ(Lgpio_set_pinmode(17, 1), 0);
    EXPECT_EQ(Lgpio_set_pinmode(24, 0), 0);
    EXPECT_EQ(Lgpio_set_pinmode(25, 2), 0);
    const auto &events = epd_sim::events();
    ASSERT_EQ(events.size(), 2u) << "mode 2 claims nothing";
    EXPECT_EQ(events[0].kind, Kind::ClaimOutput);
    // The order is lgpio's: handle, flags, pin, level. The last 0 is the low level the pin starts
    // with.
    EXPECT_EQ(events[0].args, (std::vector<int>{Gpio_handle, 0, 17, 0}));
    EXPECT_EQ(events[1].kind, Kind::ClaimInput);
    EXPECT_EQ(events[1].args, (std::vector<int>{Gpio_handle, LG_SET_PULL_UP, 24}));
}

TEST_F(BoardWrappers, ReadGivesTheLevelOrTheErrorsLowByte)
{
    Lgpio_set_pinmode(24, 0);
    EXPECT_EQ(Lgpio_read_pin(24), 0) << "idle controller";
    EXPECT_EQ(Lgpio_read_level(24), 0);
    const auto &e = epd_sim::events().back();
    EXPECT_EQ(e.kind, Kind::Read);
    EXPECT_EQ(e.args, (std::vector<int>{Gpio_handle, 24}));

    epd_sim::Config held;
    held.held_lines = {5};
    // The reset replaces the emulator's state, so the handle from SetUp no longer counts and a new
    // one is opened by hand.
    epd_sim::reset(held);
    Gpio_handle = lgGpiochipOpen(0);
    // Lgpio_read_pin returns a uint8_t, so a negative error is cut to its low byte, as -1 would
    // become 255. Lgpio_read_level gives the whole code.
    EXPECT_EQ(Lgpio_read_pin(5), (uint8_t)LG_GPIO_BUSY) << "held by another program";
    EXPECT_EQ(Lgpio_read_level(5), LG_GPIO_BUSY);
}

TEST_F(BoardWrappers, PinModesReturnTheClaimsResult)
{
    epd_sim::Config held;
    held.held_lines = {25};
    epd_sim::reset(held);
    Gpio_handle = lgGpiochipOpen(0);
    EXPECT_EQ(Lgpio_set_pinmode(17, 1), 0);
    EXPECT_EQ(Lgpio_set_pinmode(25, 1), LG_GPIO_BUSY);
    EXPECT_EQ(Lgpio_set_pinmode(25, 0), LG_GPIO_BUSY);
}

TEST_F(BoardWrappers, SpiWriteBytesSendsPiecesSpidevAccepts)
{
    LG_SPI_Init(0, 0, 8000000);
    // 8202 bytes: two full pieces of 4096 and a rest of 10.
    std::vector<uint8_t> bytes(4096 * 2 + 10);
    for (size_t i = 0; i < bytes.size(); i++) {
        // Neighbouring bytes differ, so a byte lost or sent twice where two pieces join shows up
        // in the comparison.
        bytes[i] = (uint8_t)(i * 7);
    }
    epd_sim::clear_events();
    LG_SPI_write_bytes(bytes.data(), (int)bytes.size());
    std::vector<int> pieces;
    std::vector<uint8_t> sent;
    for (const auto &e : epd_sim::events()) {
        ASSERT_EQ(e.kind, Kind::SpiWrite);
        // Each write must report as many bytes as it was asked to send.
        EXPECT_EQ(e.result, e.args.at(1));
        pieces.push_back(e.args.at(1));
        sent.insert(sent.end(), e.bytes.begin(), e.bytes.end());
    }
    EXPECT_EQ(pieces, (std::vector<int>{4096, 4096, 10}));
    EXPECT_EQ(sent, bytes);
}

struct WrapperCase {
    const char *name;
    std::function<void()> call;
    Kind kind;
    std::function<std::vector<int>()> args;  // read after the call: handles change
    std::vector<double> reals;
    std::vector<uint8_t> bytes;
    std::string text;
};

TEST_F(BoardWrappers, EachWrapperPassesItsArguments)
{
    // Static, so that the lambdas below can use the arrays without capturing them.
    static const uint8_t three[3] = {1, 2, 3};
    static uint8_t into[2];
    // The rows run in order and build on each other: "spi open" and "uart open" set the handles
    // that the rows after them use.
    const std::vector<WrapperCase> cases = {
        {"spi open", [] { LG_SPI_Init(0, 0, 8000000); }, Kind::SpiOpen, [] { return std::vector<int>{0, 0, 8000000, 0}; }, {}, {}, ""},
        {"spi byte", [] { LG_SPI_writebyte(0xA5); }, Kind::SpiWrite, [] { return std::vector<int>{SPI_handle, 1}; }, {}, {0xA5}, ""},
        {"spi read", [] { EXPECT_EQ(LG_SPI_readbyte(), 0); }, Kind::SpiRead, [] { return std::vector<int>{SPI_handle, 1}; }, {}, {0x00}, ""},
        {"spi bytes", [] { LG_SPI_write_bytes(three, 3); }, Kind::SpiWrite, [] { return std::vector<int>{SPI_handle, 3}; }, {}, {1, 2, 3}, ""},
        {"i2c", [] { LG_I2C_Init(0x3C); }, Kind::I2cOpen, [] { return std::vector<int>{1, 0x3C, 0}; }, {}, {}, ""},
        {"uart open", [] { LG_UART_Init("/dev/serial0", 115200); }, Kind::SerialOpen, [] { return std::vector<int>{115200, 0}; }, {}, {}, "/dev/serial0"},
        {"uart byte", [] { LG_UART_writebyte('A'); }, Kind::SerialWriteByte, [] { return std::vector<int>{UART_handle, 'A'}; }, {}, {}, ""},
        {"uart bytes", [] { LG_UART_writebytes(three, 3); }, Kind::SerialWrite, [] { return std::vector<int>{UART_handle, 3}; }, {}, {1, 2, 3}, ""},
        {"uart read", [] { LG_UART_readbytes(into, 2); }, Kind::SerialRead, [] { return std::vector<int>{UART_handle, 2}; }, {}, {}, ""},
        {"pwm", [] { LG_PWM(18, 50.0f, 7.5f); }, Kind::TxPwm, [] { return std::vector<int>{Gpio_handle, 18, 0, 0}; }, {50.0, 7.5}, {}, ""},
        {"delay", [] { delay(10); }, Kind::Sleep, [] { return std::vector<int>{}; }, {0.01}, {}, ""},
    };
    // Pin 18 is claimed as an output before the "pwm" row; the clear at the start of each round
    // drops this claim's event.
    Lgpio_set_pinmode(18, 1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        epd_sim::clear_events();
        c.call();
        const epd_sim::Event &e = only_event();
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.args, c.args());
        // ASSERT, because the loop below indexes both lists by the expected size.
        ASSERT_EQ(e.reals.size(), c.reals.size());
        for (size_t i = 0; i < c.reals.size(); i++) {
            EXPECT_DOUBLE_EQ(e.reals[i], c.reals[i]);
        }
        // Rows without expected bytes skip this comparison, so "uart read" checks its handle and
        // count but not the data.
        if (!c.bytes.empty()) {
            EXPECT_EQ(e.bytes, c.bytes);
        }
        EXPECT_EQ(e.text, c.text);
    }
    EXPECT_GE(SPI_handle, 0);
    EXPECT_GE(I2C_handle, 0);
    EXPECT_GE(UART_handle, 0);
}

TEST_F(BoardWrappers, TimeIsTheWallClockAndDelaySleepsThroughLgpio)
{
    const double before = Lgpio_time();
    EXPECT_NEAR(before, lguTime(), 1e-6);
    delay(1500);  // the emulator's virtual clock: no waiting
    EXPECT_NEAR(Lgpio_time() - before, 1.5, 1e-6);
}

TEST_F(BoardWrappers, UartReadByteReturnsWhatArrived)
{
    LG_UART_Init("/dev/serial0", 9600);
    // The port is opened first, then the byte is put in its input; the first read takes it and the
    // second finds nothing.
    epd_sim::serial_receive({0x42});
    EXPECT_EQ(LG_UART_readbyte(), 0x42);
    EXPECT_LT(LG_UART_readbyte(), 0) << "nothing left: lgpio's error comes through";
}

TEST_F(BoardWrappers, UnexportClosesSpiThenTheChip)
{
    LG_SPI_Init(0, 0, 8000000);
    // Copied now, because Gpio_unexport overwrites both globals.
    const int spi = SPI_handle, chip = Gpio_handle;
    epd_sim::clear_events();
    Gpio_unexport();
    const auto &events = epd_sim::events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, Kind::SpiClose);
    EXPECT_EQ(events[0].args, (std::vector<int>{spi}));
    EXPECT_EQ(events[0].result, 0);
    EXPECT_EQ(events[1].kind, Kind::ChipClose);
    EXPECT_EQ(events[1].args, (std::vector<int>{chip}));
    EXPECT_EQ(events[1].result, 0);
    // lgpio hands the numbers out again: nothing may reach them through the old handles.
    EXPECT_EQ(SPI_handle, LG_BAD_HANDLE);
    EXPECT_EQ(Gpio_handle, LG_BAD_HANDLE);
    // This open may be given a number that was just freed. A write through a stale SPI handle
    // could then land on the I2C device.
    const int reopened = lgI2cOpen(1, 0x3C, 0);
    LG_SPI_writebyte(0x12);
    LG_PWM(18, 100, 50);
    // Refused calls are recorded too: the last event is the PWM call and the one before it the SPI
    // write.
    EXPECT_EQ(epd_sim::events().back().result, LG_BAD_HANDLE);
    EXPECT_EQ(epd_sim::events()[epd_sim::events().size() - 2].result, LG_BAD_HANDLE);
    lgI2cClose(reopened);
}

TEST_F(BoardWrappers, FailedOpensLeaveTheErrorInTheHandle)
{
    epd_sim::Config config;
    config.faults = epd_sim::kSpiOpenFails;
    epd_sim::reset(config);
    LG_SPI_Init(0, 0, 8000000);
    EXPECT_EQ(SPI_handle, LG_SPI_OPEN_FAILED);
    // The fault covers SPI opens alone, so I2C still gets a valid handle, while the UART fails
    // because of its port name.
    LG_I2C_Init(0x3C);
    LG_UART_Init("/dev/no-such-port", 9600);
    EXPECT_GE(I2C_handle, 0);
    EXPECT_EQ(UART_handle, LG_SERIAL_OPEN_FAILED);
}

}  // namespace
