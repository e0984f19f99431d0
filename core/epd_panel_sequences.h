/* The core's controller sequences, as data. Its pictures are the canvases' planes as they
 * are painted: X and Y count up, RAM row r is plane row r. Each set-up sends everything the
 * picture depends on (sources from S8, the data entry mode, the windows), so the picture
 * lands the same whether or not the controller keeps its registers through a reset pulse.
 * Not part of the installed interface. */
#ifndef EPD_PANEL_SEQUENCES_H
#define EPD_PANEL_SEQUENCES_H

#include "epd_panel_engine.h"

namespace epd_sequences {

constexpr uint8_t kLastXByte = kPanelRowBytes - 1;
constexpr uint32_t kLastRow = kPanelRows - 1;
/* The temperature the fast set-up claims, in degrees: high enough for the short waveform. */
constexpr uint8_t kFastWaveformTemperature = 100;

/* Wakes the controller (a reset pulse also ends deep sleep), resets its registers and sets
 * them for the whole panel; RAM is kept. */
// clang-format off
constexpr EpdStep kSetUp[] = {
    kResetPulse, kBusyWait,
    cmd(kSoftwareReset), kBusyWait,
    cmd(kDriverOutputControl, {low_byte(kLastRow), high_byte(kLastRow), kGateScanDefault}),
    cmd(kDataEntryMode, {kXIncrementYIncrement}),
    cmd(kDisplayUpdateControl1, {kUpdateRamAsWritten, kSourceFromS8}),
    cmd(kTemperatureSensor, {kInternalTemperatureSensor}),
    cmd(kBorderWaveform, {kBorderFullRefresh}),
};

/* The whole RAM as the window, both counters at its start. */
constexpr EpdStep kWholeWindow[] = {
    cmd(kRamXWindow, {0, kLastXByte}),
    cmd(kRamYWindow, {0, 0, low_byte(kLastRow), high_byte(kLastRow)}),
    cmd(kRamXCounter, {0}),
    cmd(kRamYCounter, {0, 0}),
};

/* What each refresh kind chooses before its frame; the frame then ends in one master
 * activation, so that the frame itself is the two RAM writes and that one command. */
constexpr EpdStep kChooseFull[] = {cmd(kDisplayUpdateControl2, {kUpdateFull})};
constexpr EpdStep kChooseBase[] = {cmd(kDisplayUpdateControl2, {kUpdateBaseMap})};
/* Loads the temperature-dependent waveform, then forces the temperature register so that
 * the short waveform is used. */
constexpr EpdStep kChooseFast[] = {
    cmd(kDisplayUpdateControl2, {kLoadTemperatureAndWaveform}), cmd(kMasterActivation),
    kBusyWait,
    cmd(kTemperatureRegister, {kFastWaveformTemperature, 0}),
    cmd(kDisplayUpdateControl2, {kLoadWaveform}), cmd(kMasterActivation),
    kBusyWait,
    cmd(kDisplayUpdateControl2, {kUpdateFast}),
};
/* A partial refresh holds the border still. */
constexpr EpdStep kChoosePartial[] = {
    cmd(kBorderWaveform, {kBorderPartialRefresh}),
    cmd(kDisplayUpdateControl2, {kUpdatePartial}),
};

constexpr EpdStep kActivate[] = {cmd(kMasterActivation), kBusyWait};
// clang-format on

}  // namespace epd_sequences

#endif
