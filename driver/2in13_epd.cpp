/* The panel link: line and SPI set-up, command/data framing, reset, busy wait, the
 * controller's set-up sequences, refresh triggers, deep sleep and the white clears. */
#include "2in13_epd.h"

#include <errno.h>
#include <lgpio.h>
#include <stdio.h>
#include <time.h>

#include "board_lgpio.h"
#include "epd_internal.h"
#include "epd_steps.h"

namespace {

/* The byte on the wire; each command and data byte is its own one-byte transfer. */
char tmp;

enum FailureBits : unsigned {
    kLinkFailed = 1u << 0,  // chip or SPI did not open
    kBusyFailed = 1u << 1,  // a busy wait timed out or could not read the line
};
unsigned failures = 0;
uint32_t busy_timeout_ms = EPD_BUSY_TIMEOUT_MS;

const int kSpiDevice = 0;
const int kSpiChannel = 0;
const int kSpiBaud = 8000000;
const long kLongestPollPauseMs = 10;

uint64_t now_us(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000u + (uint64_t)ts.tv_nsec / 1000u;
}

void pause_ms(long ms)
{
    struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
        /* interrupted by a signal: sleep the rest */
    }
}

void write_byte(int dc, uint8_t value)
{
    tmp = (char)value;
    Lgpio_write_pin(DC_LINE, dc);
    lgSpiWrite(SPI_handle, &tmp, 1);
}

/* The RAM as the set-ups program it: X bytes 0..15 hold the 122 columns, and the panel's
 * 250 rows are gate lines 0..249 of the 296 the controller has. */
constexpr uint8_t kLastXByte = EPD_ROW_BYTES - 1;
constexpr uint32_t kLastPanelRow = EPD_HEIGHT - 1;
constexpr uint32_t kControllerGateLines = 296;
/* The temperature the fast set-up claims, in degrees: high enough for the short waveform. */
constexpr uint8_t kFastWaveformTemperature = 100;

/* Fill bytes of the white clears. */
constexpr uint8_t kAllWhite = 0xFF;  // black/white RAM, and the red RAM as the previous picture
constexpr uint8_t kNoRed = 0x00;     // red RAM of a three-colour picture

/* Full refresh; X decrements so that the shifted-row pictures and the windows land
 * mirrored the way the panel's glass is wired. */
constexpr EpdStep kInitFull[] = {
    kResetPulse, kBusyWait,
    cmd(kSoftwareReset), kBusyWait,
    cmd_spaced(kDriverOutputControl,
               {low_byte(kLastPanelRow), high_byte(kLastPanelRow), kGateScanDefault}),
    cmd(kDataEntryMode, {kXDecrementYIncrement}),
    cmd(kRamXWindow, {kLastXByte, 0}),
    cmd(kRamYWindow, {0, 0, low_byte(kLastPanelRow), high_byte(kLastPanelRow)}),
    cmd(kRamXCounter, {kLastXByte}),
    cmd(kRamYCounter, {0, 0}),
    cmd(kBorderWaveform, {kBorderFullRefresh}),
    cmd(kDisplayUpdateControl1, {kUpdateRamAsWritten, kSourceFromS8}),
    cmd(kTemperatureSensor, {kInternalTemperatureSensor}),
    kBusyWait,
};

/* For the paint library's planes: X increments, rows sent as painted. */
constexpr EpdStep kInitGui[] = {
    kResetPulse, kBusyWait,
    cmd(kSoftwareReset), kBusyWait,
    cmd_spaced(kDriverOutputControl,
               {low_byte(kLastPanelRow), high_byte(kLastPanelRow), kGateScanDefault}),
    cmd(kDataEntryMode, {kXIncrementYIncrement}),
    cmd(kRamXWindow, {0, kLastXByte}),
    cmd(kRamYWindow, {0, 0, low_byte(kLastPanelRow), high_byte(kLastPanelRow)}),
    cmd(kBorderWaveform, {kBorderFullRefresh}),
    cmd(kTemperatureSensor, {kInternalTemperatureSensor}),
    cmd(kRamXCounter, {0}),
    cmd(kRamYCounter, {0, 0}),
    kBusyWait,
};

/* Fast refresh: loads the temperature-dependent waveform once, then forces the
 * temperature register so the short waveform is used. Drives all the controller's gate
 * lines. */
constexpr EpdStep kInitFast[] = {
    kResetPulse,
    cmd(kSoftwareReset), kBusyWait,
    cmd(kDriverOutputControl, {low_byte(kControllerGateLines - 1),
                               high_byte(kControllerGateLines - 1), kGateScanDefault}),
    cmd(kDataEntryMode, {kXDecrementYIncrement}),
    cmd(kRamXWindow, {kLastXByte, 0}),
    cmd(kRamYWindow, {0, 0, low_byte(kLastPanelRow), high_byte(kLastPanelRow)}),
    cmd(kTemperatureSensor, {kInternalTemperatureSensor}),
    cmd(kDisplayUpdateControl2, {kLoadTemperatureAndWaveform}), cmd(kMasterActivation),
    kBusyWait,
    cmd(kRamXCounter, {kLastXByte}),
    cmd(kRamYCounter, {0, 0}),
    cmd(kTemperatureRegister, {kFastWaveformTemperature, 0}),
    cmd(kDisplayUpdateControl2, {kLoadWaveform}), cmd(kMasterActivation),
    kBusyWait,
};

constexpr EpdStep kDeepSleep[] = {cmd(kDeepSleepMode, {kEnterDeepSleep})};

void activate(uint8_t option)
{
    const EpdStep steps[] = {cmd(kDisplayUpdateControl2, {option}), cmd(kMasterActivation),
                             kBusyWait};
    run(steps);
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
    if (Lgpio_export() < 0) {
        failures |= kLinkFailed;
        puts("The GPIO chip could not be opened: check that /dev/gpiochip0 (gpiochip4 on a Pi 5"
             " with an older kernel) exists and that this user may use it (group gpio).");
    }
    puts("Init gpio for lgpio\r");
    Lgpio_set_pinmode(RST_LINE, 1);
    Lgpio_set_pinmode(DC_LINE, 1);
    Lgpio_set_pinmode(BUSY_LINE, 0);
    LG_SPI_Init(kSpiDevice, kSpiChannel, kSpiBaud);
    if (SPI_handle < 0) {
        failures |= kLinkFailed;
        puts("lgpio lib init failed! \r");
        puts("SPI 0.0 could not be opened: enable SPI (dtparam=spi=on, or raspi-config), check"
             " that /dev/spidev0.0 exists and that this user may use it (group spi).");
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
    if (failures & kBusyFailed) {
        return;
    }
    const uint64_t start = now_us();
    long pause = 1;
    for (;;) {
        uint8_t level = Lgpio_read_pin(BUSY_LINE);
        if (level == 0) {
            return;
        }
        if (level > 1) {
            /* Only 0 and 1 are levels: anything else is the low byte of an lgpio error. */
            puts("e-Paper busy line (GPIO 24) could not be read: check that the GPIO chip"
                 " opened and that nothing else holds the line.");
            failures |= kBusyFailed;
            return;
        }
        if (now_us() - start >= (uint64_t)busy_timeout_ms * 1000u) {
            printf("e-Paper did not answer: busy (GPIO 24) stayed high for %u ms; check the wiring"
                   " (BUSY 24, RST 17, DC 25, SPI0 CE0), the panel's power and that SPI is"
                   " enabled.\n",
                   (unsigned)busy_timeout_ms);
            failures |= kBusyFailed;
            return;
        }
        pause_ms(pause);
        if (pause < kLongestPollPauseMs) {
            pause *= 2;
        }
    }
}

/* About n milliseconds by the clock. */
void delay_xms(int n)
{
    if (n > 0) {
        pause_ms(n);
    }
}

void epd_hardware_reset(void)
{
    Lgpio_write_pin(RST_LINE, 0);
    delay_xms(10);
    Lgpio_write_pin(RST_LINE, 1);
    delay_xms(10);
}

void EPD_HW_Init(void) { run(kInitFull); }
void EPD_HW_Init_GUI(void) { run(kInitGui); }
void EPD_HW_Init_Fast(void) { run(kInitFast); }

void EPD_Update(void) { activate(kUpdateFull); }
void EPD_Update_Fast(void) { activate(kUpdateFast); }
void EPD_Update_BaseMap(void) { activate(kUpdateBaseMap); }
void EPD_Part_Update(void) { activate(kUpdatePartial); }

void EPD_DeepSleep(void)
{
    run(kDeepSleep);
    delay_xms(100);
}

void EPD_WhiteScreen_White(void)
{
    write_ram_fill(kWriteRamBlackWhite, kAllWhite);
    write_ram_fill(kWriteRamRed, kNoRed);
    EPD_Update();
}

/* Leaves the red RAM all white as the previous image for a later partial refresh. */
void EPD_WhiteScreen_White_Fast(void)
{
    const EpdStep border[] = {cmd(kBorderWaveform, {kBorderFullRefresh})};
    run(border);
    write_ram_fill(kWriteRamBlackWhite, kAllWhite);
    write_ram_fill(kWriteRamRed, kNoRed);
    EPD_Update_Fast();
    write_ram_fill(kWriteRamRed, kAllWhite);
}
