/* The panel link: line and SPI set-up, command/data framing, reset, busy wait, the
 * controller's set-up sequences, refresh triggers, deep sleep and the white clears. */
#include "2in13_epd.h"

#include <lgpio.h>
#include <stdio.h>

#include "board_lgpio.h"
#include "epd_internal.h"

namespace {

/* The byte on the wire; each command and data byte is its own one-byte transfer. */
char tmp;

enum FailureBits : unsigned {
    kLinkFailed = 1u << 0,  // chip or SPI did not open, a line claim or an SPI write failed
    kBusyFailed = 1u << 1,  // a busy wait timed out or could not read the line
};
unsigned failures = 0;
uint32_t busy_timeout_ms = EPD_BUSY_TIMEOUT_MS;

const int kSpiDevice = 0;
const int kSpiChannel = 0;
const int kSpiBaud = 8000000;
const long kLongestPollPauseMs = 10;

int link_failed(void)
{
    return (failures & kLinkFailed) != 0;
}

/* Once the link has failed nothing more goes out: with the data/command line not driven,
 * bytes would be garbage on a bus another program may be using. */
void write_byte(int dc, uint8_t value)
{
    if (link_failed()) {
        return;
    }
    tmp = (char)value;
    Lgpio_write_pin(DC_LINE, dc);
    int result = lgSpiWrite(SPI_handle, &tmp, 1);
    if (result < 0) {
        failures |= kLinkFailed;
        printf("SPI write to the e-Paper failed (%s); nothing more is sent to it.\n",
               lguErrorText(result));
    }
}

/* Claims one of the panel's lines; a line that cannot be claimed fails the link. */
void claim_line(int line, int mode)
{
    int result = Lgpio_set_pinmode(line, mode);
    if (result < 0) {
        failures |= kLinkFailed;
        printf("GPIO %d could not be claimed (%s): check that no other program holds it.\n", line,
               lguErrorText(result));
    }
}

/* A set-up sequence as data: what goes on the wire, and the waits between. */
enum StepKind : uint8_t { kCommand, kData, kBusy, kSleep10, kReset };
struct Step {
    StepKind kind;
    uint8_t value;
};
#define CMD(c) {kCommand, (c)}
#define DATA(d) {kData, (d)}
#define BUSY {kBusy, 0}
#define SLEEP_10MS {kSleep10, 0}
#define RESET_PULSE {kReset, 0}

void run(const Step *steps, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        switch (steps[i].kind) {
        case kCommand: Epaper_Write_Command(steps[i].value); break;
        case kData: Epaper_Write_Data(steps[i].value); break;
        case kBusy: Epaper_READBUSY(); break;
        case kSleep10: delay(10); break;
        case kReset: epd_hardware_reset(); break;
        }
    }
}
#define RUN(steps) run(steps, sizeof steps / sizeof steps[0])

/* Full refresh; X decrements so that the shifted-row pictures and the windows land
 * mirrored the way the panel's glass is wired. */
const Step kInitFull[] = {
    RESET_PULSE, BUSY,
    CMD(0x12), BUSY,                                         // software reset
    CMD(0x01), SLEEP_10MS, DATA(0xF9), SLEEP_10MS, DATA(0x00), SLEEP_10MS, DATA(0x00),
                                                             // 250 gate lines
    CMD(0x11), DATA(0x02),                                   // X down, Y up
    CMD(0x44), DATA(0x0F), DATA(0x00),                       // X window 15..0
    CMD(0x45), DATA(0x00), DATA(0x00), DATA(0xF9), DATA(0x00),  // Y window 0..249
    CMD(0x4E), DATA(0x0F),
    CMD(0x4F), DATA(0x00), DATA(0x00),
    CMD(0x3C), DATA(0x05),                                   // border waveform
    CMD(0x21), DATA(0x00), DATA(0x80),                       // display update control 1
    CMD(0x18), DATA(0x80),                                   // internal temperature sensor
    BUSY,
};

/* For the paint library's planes: X increments, rows sent as painted. */
const Step kInitGui[] = {
    RESET_PULSE, BUSY,
    CMD(0x12), BUSY,
    CMD(0x01), SLEEP_10MS, DATA(0xF9), SLEEP_10MS, DATA(0x00), SLEEP_10MS, DATA(0x00),
    CMD(0x11), DATA(0x03),                                   // X up, Y up
    CMD(0x44), DATA(0x00), DATA(0x0F),                       // X window 0..15
    CMD(0x45), DATA(0x00), DATA(0x00), DATA(0xF9), DATA(0x00),
    CMD(0x3C), DATA(0x05),
    CMD(0x18), DATA(0x80),
    CMD(0x4E), DATA(0x00),
    CMD(0x4F), DATA(0x00), DATA(0x00),
    BUSY,
};

/* Fast refresh: loads the temperature-dependent waveform once, then forces the
 * temperature register to 100 so the short waveform is used. */
const Step kInitFast[] = {
    RESET_PULSE,
    CMD(0x12), BUSY,
    CMD(0x01), DATA(0x27), DATA(0x01), DATA(0x00),           // 296 gate lines
    CMD(0x11), DATA(0x02),
    CMD(0x44), DATA(0x0F), DATA(0x00),
    CMD(0x45), DATA(0x00), DATA(0x00), DATA(0xF9), DATA(0x00),
    CMD(0x18), DATA(0x80),
    CMD(0x22), DATA(0xB1), CMD(0x20), BUSY,                  // load temperature and waveform
    CMD(0x4E), DATA(0x0F),
    CMD(0x4F), DATA(0x00), DATA(0x00),
    CMD(0x1A), DATA(0x64), DATA(0x00),                       // temperature register
    CMD(0x22), DATA(0x91), CMD(0x20), BUSY,                  // load waveform
};

const Step kDeepSleep[] = {CMD(0x10), DATA(0x01)};

void activate(uint8_t option)
{
    Epaper_Write_Command(0x22);
    Epaper_Write_Data(option);
    Epaper_Write_Command(0x20);
    Epaper_READBUSY();
}

void write_ram_fill(uint8_t ram, uint8_t value)
{
    Epaper_Write_Command(ram);
    for (int i = 0; i < EPD_PLANE_BYTES; i++) {
        Epaper_Write_Data(value);
    }
}

}  // namespace

void EPD_GPIO_Init(void)
{
    failures = 0;
    busy_timeout_ms = EPD_BUSY_TIMEOUT_MS;
    int chip_opened = Lgpio_export() >= 0;
    if (!chip_opened) {
        failures |= kLinkFailed;
        printf("The GPIO chip could not be opened (%s): check that /dev/gpiochip0 (gpiochip4 on a"
               " Pi 5 with an older kernel) exists and that this user may use it (group gpio).\n",
               Gpio_handle < 0 ? lguErrorText(Gpio_handle) : "board not recognised");
    }
    puts("Init gpio for lgpio\r");
    if (chip_opened) {
        claim_line(RST_LINE, 1);
        claim_line(DC_LINE, 1);
        claim_line(BUSY_LINE, 0);
    }
    /* Opened even when the chip failed, so that one run names every missing permission. */
    LG_SPI_Init(kSpiDevice, kSpiChannel, kSpiBaud);
    if (SPI_handle < 0) {
        failures |= kLinkFailed;
        puts("lgpio lib init failed! \r");
        printf("SPI 0.0 could not be opened (%s): enable SPI (dtparam=spi=on, or raspi-config),"
               " check that /dev/spidev0.0 exists and that this user may use it (group spi).\n",
               lguErrorText(SPI_handle));
    }
}

void Epaper_Write_Command(uint8_t command)
{
    write_byte(0, command);
}

void Epaper_Write_Data(uint8_t data)
{
    write_byte(1, data);
}

int EPD_Failed(void)
{
    return failures != 0;
}

void EPD_Set_Busy_Timeout(uint32_t ms)
{
    busy_timeout_ms = ms;
}

/* Polls the busy line with a pause between reads: a refresh keeps it high for seconds, and
 * a loop without a pause would keep a core busy all that time. The pause starts at a
 * millisecond, so short busy periods end promptly, and doubles up to 10 ms during a long
 * refresh, where every wake-up costs CPU time and a few ms more do not matter. Gives up
 * after the time limit, and from then on at once, so a missing panel costs one limit, not
 * one for each wait. */
void Epaper_READBUSY(void)
{
    if (failures & (kBusyFailed | kLinkFailed)) {
        return;
    }
    /* The limit counts the time slept, not a clock reading: the wall clock jumps when the
     * network sets it after boot, which would end the wait at once or never. */
    uint64_t slept_ms = 0;
    long pause = 1;
    for (;;) {
        int level = Lgpio_read_level(BUSY_LINE);
        if (level == 0) {
            return;
        }
        if (level < 0) {
            printf("e-Paper busy line (GPIO 24) could not be read (%s): check that the GPIO chip"
                   " opened and that nothing else holds the line.\n",
                   lguErrorText(level));
            failures |= kBusyFailed;
            return;
        }
        if (slept_ms >= busy_timeout_ms) {
            printf("e-Paper did not answer: busy (GPIO 24) stayed high for %u ms; check the wiring"
                   " (BUSY 24, RST 17, DC 25, SPI0 CE0), the panel's power and that SPI is"
                   " enabled.\n",
                   (unsigned)busy_timeout_ms);
            failures |= kBusyFailed;
            return;
        }
        delay((uint32_t)pause);
        slept_ms += (uint64_t)pause;
        pause = pause * 2 < kLongestPollPauseMs ? pause * 2 : kLongestPollPauseMs;
    }
}

/* About n milliseconds, slept through the board layer. */
void delay_xms(int n)
{
    if (n > 0) {
        delay((uint32_t)n);
    }
}

void epd_hardware_reset(void)
{
    if (link_failed()) {
        return;
    }
    Lgpio_write_pin(RST_LINE, 0);
    delay_xms(10);
    Lgpio_write_pin(RST_LINE, 1);
    delay_xms(10);
}

void EPD_HW_Init(void) { RUN(kInitFull); }
void EPD_HW_Init_GUI(void) { RUN(kInitGui); }
void EPD_HW_Init_Fast(void) { RUN(kInitFast); }

void EPD_Update(void) { activate(0xF7); }
void EPD_Update_Fast(void) { activate(0xC7); }
void EPD_Update_BaseMap(void) { activate(0xF4); }
void EPD_Part_Update(void) { activate(0xFF); }

void EPD_DeepSleep(void)
{
    if (link_failed()) {
        return;
    }
    RUN(kDeepSleep);
    delay_xms(100);
}

void EPD_WhiteScreen_White(void)
{
    write_ram_fill(0x24, 0xFF);
    write_ram_fill(0x26, 0x00);
    EPD_Update();
}

/* Leaves RAM 0x26 all white as the previous image for a later partial refresh. */
void EPD_WhiteScreen_White_Fast(void)
{
    Epaper_Write_Command(0x3C);
    Epaper_Write_Data(0x05);
    write_ram_fill(0x24, 0xFF);
    write_ram_fill(0x26, 0x00);
    EPD_Update_Fast();
    write_ram_fill(0x26, 0xFF);
}
