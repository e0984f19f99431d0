/* The panel link: line and SPI set-up, command/data framing, reset, busy wait, the
 * controller's set-up sequences, refresh triggers, deep sleep and the white clears. */
#include "2in13_epd.h"

#include <lgpio.h>
#include <stdio.h>
#include <string.h>

#include "board_lgpio.h"
#include "epd_internal.h"

namespace {

/* Handles live in the board layer's globals; the panel reads them on every call. */
EpdLgpioLink classic_link;
EpdPanel panel_storage;
bool panel_ready = false;
int reported = 0;  // the failure already said

/* Whether EPD_GPIO_Init opened the link, so that a second one closes it first. */
bool link_opened = false;

/* The program's progress call, kept across inits. */
EpdProgressFn progress_fn = nullptr;
void *progress_context = nullptr;

const int kSpiDevice = 0;
const int kSpiChannel = 0;
const int kSpiBaud = 8000000;

/* A fresh panel over the board layer's handles, byte by byte as the classic calls send. */
void start_panel(void)
{
    EpdWiring wiring;
    epd_wiring_default(&wiring);
    epd_lgpio_link_over(&classic_link, &Gpio_handle, &SPI_handle, &wiring);
    EpdBus bus;
    epd_bus_lgpio_bytes(&classic_link, &bus);
    bus.release = nullptr;  // Gpio_unexport closes the handles
    epd_panel_init(&panel_storage, &bus);
    panel_storage.busy_timeout_ms = EPD_BUSY_TIMEOUT_MS;
    epd_panel_set_progress(&panel_storage, progress_fn, progress_context);
    panel_ready = true;
    reported = 0;
}

/* Claims one of the panel's lines; a line that cannot be claimed fails the link. */
void claim_line(int line, int mode)
{
    int result = Lgpio_set_pinmode(line, mode);
    if (result < 0) {
        epd_panel_fail(epd_classic_panel(), EPD_E_LINE, result);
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
// clang-format off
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
// clang-format on

void activate(uint8_t option)
{
    const EpdStep steps[] = {cmd(kDisplayUpdateControl2, {option}), cmd(kMasterActivation),
                             kBusyWait};
    epd_panel_run(epd_classic_panel(), steps);
    epd_classic_report();
}

void run(const EpdStep *steps, size_t count)
{
    epd_panel_run(epd_classic_panel(), steps, count);
    epd_classic_report();
}

template <size_t N>
void run(const EpdStep (&steps)[N])
{
    run(steps, N);
}

/* A whole RAM of one byte, as one block: the bus sends it as it sends everything. */
void write_ram_fill(uint8_t ram, uint8_t value)
{
    static uint8_t fill[EPD_PLANE_BYTES];
    memset(fill, value, sizeof fill);
    EpdPanel *panel = epd_classic_panel();
    epd_panel_command(panel, ram, nullptr, 0);
    epd_panel_data(panel, fill, sizeof fill);
    epd_classic_report();
}

}  // namespace

EpdPanel *epd_classic_panel(void)
{
    if (!panel_ready) {
        start_panel();
    }
    return &panel_storage;
}

void epd_classic_report(void)
{
    const EpdPanel *panel = epd_classic_panel();
    if (panel->failure == reported) {
        return;
    }
    reported = panel->failure;
    switch (panel->failure) {
    case EPD_E_BUS:
        printf("SPI write to the e-Paper failed (%s); nothing more is sent to it.\n",
               lguErrorText(panel->bus_error));
        break;
    case EPD_E_BUSY_READ:
        printf("e-Paper busy line (GPIO 24) could not be read (%s): check that the GPIO chip"
               " opened and that nothing else holds the line.\n",
               lguErrorText(panel->bus_error));
        break;
    case EPD_E_NOT_ANSWERING:
        printf("e-Paper did not answer: busy (GPIO 24) stayed high for %u ms; check the wiring"
               " (BUSY 24, RST 17, DC 25, SPI0 CE0), the panel's power and that SPI is"
               " enabled.\n",
               (unsigned)panel->failed_wait_ms);
        break;
    case EPD_E_STOPPED:
        puts("e-Paper still busy when asked to stop; it is reset and put to sleep.");
        break;
    default:
        break;  // the link's failures are said where they happen
    }
}

void EPD_GPIO_Init(void)
{
    /* A second init starts afresh: the handles the first one opened would otherwise leak,
     * and its own claims would make this one's fail as if another program held the lines. */
    if (link_opened && (Gpio_handle >= 0 || SPI_handle >= 0)) {
        Gpio_unexport();
    }
    link_opened = true;
    start_panel();
    EpdPanel *panel = epd_classic_panel();
    int chip_opened = Lgpio_export() >= 0;
    if (!chip_opened) {
        epd_panel_fail(panel, EPD_E_CHIP, Gpio_handle);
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
        epd_panel_fail(panel, EPD_E_SPI, SPI_handle);
        puts("lgpio lib init failed! \r");
        printf("SPI 0.0 could not be opened (%s): enable SPI (dtparam=spi=on, or raspi-config),"
               " check that /dev/spidev0.0 exists and that this user may use it (group spi).\n",
               lguErrorText(SPI_handle));
    }
    reported = panel->failure;
}

void Epaper_Write_Command(uint8_t command)
{
    epd_panel_command(epd_classic_panel(), command, nullptr, 0);
    epd_classic_report();
}

void Epaper_Write_Data(uint8_t data)
{
    epd_panel_data(epd_classic_panel(), &data, 1);
    epd_classic_report();
}

int EPD_Failed(void)
{
    const int failure = epd_classic_panel()->failure;
    return failure != 0 && failure != EPD_E_STOPPED;
}

void EPD_Request_Stop(void)
{
    /* From a signal handler: no lazy set-up here; a panel not yet made has nothing to stop. */
    panel_storage.stop_requested = 1;
}

int EPD_Stopped(void)
{
    return epd_classic_panel()->failure == EPD_E_STOPPED;
}

void EPD_Set_Busy_Timeout(uint32_t ms)
{
    epd_classic_panel()->busy_timeout_ms = ms;
}

void EPD_Set_Progress(EpdProgressFn fn, void *context)
{
    progress_fn = fn;
    progress_context = context;
    epd_panel_set_progress(epd_classic_panel(), fn, context);
}

void Epaper_READBUSY(void)
{
    epd_panel_wait(epd_classic_panel());
    epd_classic_report();
}

/* About n milliseconds, slept through the board layer. */
void delay_xms(int n)
{
    if (n > 0) {
        delay((uint32_t)n);
    }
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
    epd_panel_deep_sleep(epd_classic_panel());
    epd_classic_report();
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
