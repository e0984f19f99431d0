/* The panel link: line and SPI set-up, command/data framing, reset, busy wait, the
 * controller's set-up sequences, refresh triggers, deep sleep and the white clears. */
#include "2in13_epd.h"

#include <lgpio.h>
#include <signal.h>
#include <stdio.h>

#include "board_lgpio.h"
#include "epd_internal.h"
#include "epd_steps.h"

namespace {

/* The byte on the wire; each command and data byte is its own one-byte transfer. */
char tmp;

enum FailureBits : unsigned {
    kLinkFailed = 1u << 0,  // chip or SPI did not open, a line claim or an SPI write failed
    kBusyFailed = 1u << 1,  // a busy wait timed out or could not read the line
    kStopped = 1u << 2,     // a stop request ended a busy wait
};
unsigned failures = 0;
uint32_t busy_timeout_ms = EPD_BUSY_TIMEOUT_MS;

/* Set from a signal handler, read by the busy wait. */
volatile sig_atomic_t stop_requested = 0;
/* How long a busy wait goes on after a stop request: a partial refresh ends in that time,
 * a missing panel or a long refresh no longer holds up the stop. */
const uint64_t kStopGraceMs = 1000;

/* After a failed or stopped wait the controller is left alone but for one last attempt to
 * put it to sleep; these say whether it was made and whether it is being made. */
bool final_sleep_made = false;
bool sending_final_sleep = false;

/* Whether EPD_GPIO_Init opened the link, so that a second one closes it first. */
bool link_opened = false;

const int kSpiDevice = 0;
const int kSpiChannel = 0;
const int kSpiBaud = 8000000;
const long kLongestPollPauseMs = 10;

int link_failed(void)
{
    return (failures & kLinkFailed) != 0;
}

/* The controller stopped answering, or a stop cut a wait short. */
int halted(void)
{
    return (failures & (kBusyFailed | kStopped)) != 0;
}

}  // namespace

/* Once the link has failed nothing more goes out: with the data/command line not driven,
 * bytes would be garbage on a bus another program may be using. Once a wait has failed,
 * the controller is busy or gone: bytes sent to it would be lost or misread, so only the
 * final sleep goes out. */
int epd_may_send(void)
{
    return !link_failed() && (!halted() || sending_final_sleep);
}

namespace {

void write_byte(int dc, uint8_t value)
{
    if (!epd_may_send()) {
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
    /* A second init starts afresh: the handles the first one opened would otherwise leak,
     * and its own claims would make this one's fail as if another program held the lines. */
    if (link_opened && (Gpio_handle >= 0 || SPI_handle >= 0)) {
        Gpio_unexport();
    }
    link_opened = true;
    failures = 0;
    final_sleep_made = false;
    stop_requested = 0;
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
    return (failures & (kLinkFailed | kBusyFailed)) != 0;
}

void EPD_Request_Stop(void)
{
    stop_requested = 1;
}

int EPD_Stopped(void)
{
    return (failures & kStopped) != 0;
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
    if (failures != 0) {
        return;
    }
    /* The limits count the time slept, not a clock reading: the wall clock jumps when the
     * network sets it after boot, which would end the wait at once or never. */
    uint64_t slept_ms = 0;
    uint64_t stop_at_ms = UINT64_MAX;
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
        if (stop_requested && stop_at_ms == UINT64_MAX) {
            stop_at_ms = slept_ms + kStopGraceMs;
        }
        if (slept_ms >= stop_at_ms) {
            puts("e-Paper still busy when asked to stop; it is reset and put to sleep.");
            failures |= kStopped;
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
    if (!epd_may_send()) {
        return;
    }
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

/* After a failed or stopped wait, one attempt: a reset pulse ends whatever the controller
 * is doing (and wakes it), then deep sleep, so the panel is not left driven. */
void EPD_DeepSleep(void)
{
    if (link_failed()) {
        return;
    }
    if (halted()) {
        if (final_sleep_made) {
            return;
        }
        final_sleep_made = true;
        sending_final_sleep = true;
        epd_hardware_reset();
        run(kDeepSleep);
        sending_final_sleep = false;
    } else {
        run(kDeepSleep);
    }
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
