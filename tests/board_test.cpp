// The board layer: which chip it opens for which Pi, and that every wrapper hands lgpio
// exactly its arguments.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "board_lgpio.h"
#include "epd_sim.h"
#include "lgpio.h"

namespace {

using Kind = epdsim::Event::Kind;

std::string write_cpuinfo(const std::string &name, const std::string &text)
{
    std::string path = testing::TempDir() + name;
    std::ofstream(path) << text;
    return path;
}

const std::string kPi4Info =
    "processor\t: 0\nHardware\t: BCM2835\nModel\t\t: Raspberry Pi 4 Model B Rev 1.4\n";
const std::string kPi5Info =
    "processor\t: 0\nRevision\t: d04170\nModel\t\t: Raspberry Pi 5 Model B Rev 1.0\n";

struct ModelCase {
    const char *name;
    std::string cpuinfo;  // empty: the file does not exist
    std::vector<int> chips;
    unsigned faults;
    std::string output;
    int result;
    std::vector<int> chips_tried;
};

class BoardExport : public testing::TestWithParam<ModelCase> {};

TEST_P(BoardExport, OpensTheHeadersChip)
{
    const ModelCase &c = GetParam();
    epdsim::Config config;
    config.chips = c.chips;
    config.faults = c.faults;
    epdsim::reset(config);
    std::string path = c.cpuinfo.empty() ? testing::TempDir() + "no-such-cpuinfo"
                                         : write_cpuinfo(std::string(c.name) + ".cpuinfo", c.cpuinfo);
    Lgpio_cpuinfo_path = path.c_str();
    Gpio_handle = 12345;

    testing::internal::CaptureStdout();
    int result = Lgpio_export();
    std::string output = testing::internal::GetCapturedStdout();
    Lgpio_cpuinfo_path = "/proc/cpuinfo";

    EXPECT_EQ(output, c.output);
    EXPECT_EQ(result, c.result);
    std::vector<int> tried;
    for (const auto &e : epdsim::events()) {
        if (e.kind == Kind::ChipOpen) {
            tried.push_back(e.args.at(0));
        }
    }
    EXPECT_EQ(tried, c.chips_tried);
    if (c.chips_tried.empty()) {
        EXPECT_EQ(Gpio_handle, 12345) << "left as it was";
    } else if (c.result == 0) {
        EXPECT_GE(Gpio_handle, 0);
    } else {
        EXPECT_EQ(Gpio_handle, LG_CANNOT_OPEN_CHIP);
    }
}

// "Pi 5" across the reader's 512-byte blocks must still be seen.
const std::string kPi5AcrossBlocks = std::string(510, 'x') + "\nRaspberry Pi 5\n";

INSTANTIATE_TEST_SUITE_P(
    Models, BoardExport,
    testing::Values(
        ModelCase{"pi4", kPi4Info, {0, 4}, 0, "open pi gpiochip\n", 0, {0}},
        ModelCase{"pi5", kPi5Info, {0, 4}, 0, "open pi 5 gpiochip\n", 0, {4}},
        ModelCase{"pi5_new_kernel", kPi5Info, {0}, 0, "open pi 5 gpiochip\n", 0, {4, 0}},
        ModelCase{"pi5_across_blocks", kPi5AcrossBlocks, {4}, 0, "open pi 5 gpiochip\n", 0, {4}},
        ModelCase{"pi4_chip_fails", kPi4Info, {0, 4}, epdsim::kChipOpenFails,
                  "gpiochip0 open failed\n", -1, {0}},
        ModelCase{"pi5_chip_fails", kPi5Info, {0, 4}, epdsim::kChipOpenFails,
                  "gpiochip4 open failed\n", -1, {4, 0}},
        ModelCase{"no_cpuinfo", "", {0, 4}, 0, "The Raspberry PI model is not determine!\n", -1,
                  {}}),
    [](const testing::TestParamInfo<ModelCase> &info) { return std::string(info.param.name); });

class BoardWrappers : public testing::Test {
protected:
    void SetUp() override
    {
        epdsim::reset();
        Lgpio_cpuinfo_path = path_.c_str();
        testing::internal::CaptureStdout();
        ASSERT_EQ(Lgpio_export(), 0);
        testing::internal::GetCapturedStdout();
        Lgpio_cpuinfo_path = "/proc/cpuinfo";
        epdsim::clear_events();
    }
    const epdsim::Event &only_event()
    {
        EXPECT_EQ(epdsim::events().size(), 1u);
        return epdsim::events().back();
    }
    std::string path_ = write_cpuinfo("wrappers.cpuinfo", kPi4Info);
};

TEST_F(BoardWrappers, PinModesClaimOutputLowOrInputWithPullUp)
{
    EXPECT_EQ(Lgpio_set_pinmode(17, 1), 0);
    EXPECT_EQ(Lgpio_set_pinmode(24, 0), 0);
    EXPECT_EQ(Lgpio_set_pinmode(25, 2), 0);
    const auto &events = epdsim::events();
    ASSERT_EQ(events.size(), 2u) << "mode 2 claims nothing";
    EXPECT_EQ(events[0].kind, Kind::ClaimOutput);
    EXPECT_EQ(events[0].args, (std::vector<int>{Gpio_handle, 0, 17, 0}));
    EXPECT_EQ(events[1].kind, Kind::ClaimInput);
    EXPECT_EQ(events[1].args, (std::vector<int>{Gpio_handle, LG_SET_PULL_UP, 24}));
}

TEST_F(BoardWrappers, ReadGivesTheLevelOrTheErrorsLowByte)
{
    Lgpio_set_pinmode(24, 0);
    EXPECT_EQ(Lgpio_read_pin(24), 0) << "idle controller";
    EXPECT_EQ(Lgpio_read_pin(5), (uint8_t)LG_GPIO_NOT_ALLOCATED) << "unclaimed line";
    const auto &e = epdsim::events().back();
    EXPECT_EQ(e.kind, Kind::Read);
    EXPECT_EQ(e.args, (std::vector<int>{Gpio_handle, 5}));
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
    static const uint8_t three[3] = {1, 2, 3};
    static uint8_t into[2];
    const std::vector<WrapperCase> cases = {
        {"spi open", [] { LG_SPI_Init(0, 0, 8000000); }, Kind::SpiOpen,
         [] { return std::vector<int>{0, 0, 8000000, 0}; }, {}, {}, ""},
        {"spi byte", [] { LG_SPI_writebyte(0xA5); }, Kind::SpiWrite,
         [] { return std::vector<int>{SPI_handle, 1}; }, {}, {0xA5}, ""},
        {"spi read", [] { EXPECT_EQ(LG_SPI_readbyte(), 0); }, Kind::SpiRead,
         [] { return std::vector<int>{SPI_handle, 1}; }, {}, {0x00}, ""},
        {"spi bytes", [] { LG_SPI_write_bytes(three, 3); }, Kind::SpiWrite,
         [] { return std::vector<int>{SPI_handle, 3}; }, {}, {1, 2, 3}, ""},
        {"i2c", [] { LG_I2C_Init(0x3C); }, Kind::I2cOpen,
         [] { return std::vector<int>{1, 0x3C, 0}; }, {}, {}, ""},
        {"uart open", [] { LG_UART_Init("/dev/serial0", 115200); }, Kind::SerialOpen,
         [] { return std::vector<int>{115200, 0}; }, {}, {}, "/dev/serial0"},
        {"uart byte", [] { LG_UART_writebyte('A'); }, Kind::SerialWriteByte,
         [] { return std::vector<int>{UART_handle, 'A'}; }, {}, {}, ""},
        {"uart bytes", [] { LG_UART_writebytes(three, 3); }, Kind::SerialWrite,
         [] { return std::vector<int>{UART_handle, 3}; }, {}, {1, 2, 3}, ""},
        {"uart read", [] { LG_UART_readbytes(into, 2); }, Kind::SerialRead,
         [] { return std::vector<int>{UART_handle, 2}; }, {}, {}, ""},
        {"pwm", [] { LG_PWM(18, 50.0f, 7.5f); }, Kind::TxPwm,
         [] { return std::vector<int>{Gpio_handle, 18, 0, 0}; }, {50.0, 7.5}, {}, ""},
        {"delay", [] { delay(10); }, Kind::Sleep, [] { return std::vector<int>{}; }, {0.01}, {},
         ""},
    };
    Lgpio_set_pinmode(18, 1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        epdsim::clear_events();
        c.call();
        const epdsim::Event &e = only_event();
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.args, c.args());
        ASSERT_EQ(e.reals.size(), c.reals.size());
        for (size_t i = 0; i < c.reals.size(); i++) {
            EXPECT_DOUBLE_EQ(e.reals[i], c.reals[i]);
        }
        if (!c.bytes.empty()) {
            EXPECT_EQ(e.bytes, c.bytes);
        }
        EXPECT_EQ(e.text, c.text);
    }
    EXPECT_GE(SPI_handle, 0);
    EXPECT_GE(I2C_handle, 0);
    EXPECT_GE(UART_handle, 0);
}

TEST_F(BoardWrappers, UartReadByteReturnsWhatArrived)
{
    LG_UART_Init("/dev/serial0", 9600);
    epdsim::serial_receive({0x42});
    EXPECT_EQ(LG_UART_readbyte(), 0x42);
    EXPECT_LT(LG_UART_readbyte(), 0) << "nothing left: lgpio's error comes through";
}

TEST_F(BoardWrappers, UnexportClosesSpiThenTheChip)
{
    LG_SPI_Init(0, 0, 8000000);
    epdsim::clear_events();
    Gpio_unexport();
    const auto &events = epdsim::events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, Kind::SpiClose);
    EXPECT_EQ(events[0].args, (std::vector<int>{SPI_handle}));
    EXPECT_EQ(events[0].result, 0);
    EXPECT_EQ(events[1].kind, Kind::ChipClose);
    EXPECT_EQ(events[1].args, (std::vector<int>{Gpio_handle}));
    EXPECT_EQ(events[1].result, 0);
}

TEST_F(BoardWrappers, FailedOpensLeaveTheErrorInTheHandle)
{
    epdsim::Config config;
    config.faults = epdsim::kSpiOpenFails;
    epdsim::reset(config);
    LG_SPI_Init(0, 0, 8000000);
    EXPECT_EQ(SPI_handle, LG_SPI_OPEN_FAILED);
    LG_I2C_Init(0x3C);
    LG_UART_Init("/dev/no-such-port", 9600);
    EXPECT_GE(I2C_handle, 0);
    EXPECT_EQ(UART_handle, LG_SERIAL_OPEN_FAILED);
}

}  // namespace
