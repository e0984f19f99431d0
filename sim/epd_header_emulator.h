/* The emulated Raspberry Pi header behind the lgpio functions, from C: what the EPD_SIM_*
 * variables set for a program, set by a call instead (the frames folder, the clock, the
 * timing, the variants and the faults), and what its panel shows. Plain C types, for C and
 * Python (ctypes); in C++ the same is epd_sim::reset and friends (epd_sim.h). With the
 * emulator backend only.
 *
 * There is one header per process, shared by every panel opened over lgpio
 * (epd_panel_open); the emulated panels of epd_emulator.h are apart from it. Until the first
 * call here or the first lgpio call, the header takes its settings from the environment.
 * Not safe to use from two threads at once. */
#ifndef EPD_HEADER_EMULATOR_H
#define EPD_HEADER_EMULATOR_H

#include <stdint.h>

#include "epd_emulator.h"

#ifdef __cplusplus
extern "C" {
#endif
#ifdef __GNUC__
#pragma GCC visibility push(default) /* the library exports what this header declares */
#endif

/* The header's faults: the emulated panels' three (EPD_EMULATOR_FAULT_*) and lgpio's own. */
#define EPD_HEADER_EMULATOR_FAULT_CHIP_OPEN 0x02u /* no GPIO chip opens */
#define EPD_HEADER_EMULATOR_FAULT_SPI_OPEN 0x04u  /* SPI does not open */

/* As EpdEmulatorSettings; variants are EPD_EMULATOR_VARIANT_* bits, faults
 * EPD_EMULATOR_FAULT_* and EPD_HEADER_EMULATOR_FAULT_* bits. */
typedef EpdEmulatorSettings EpdHeaderEmulatorSettings;

/* No pictures, scale 3, short timing, virtual clock, no variant, no fault, no trace, and
 * `size` set: what tests want (a program run by a person starts from the environment
 * instead). */
void epd_header_emulator_settings_default(EpdHeaderEmulatorSettings *settings);

/* Starts the header afresh with these settings (null: the defaults): every handle closed,
 * every line unclaimed, the panel at power-on, the clock at 0, no findings, no frames.
 * A panel of the core still open over lgpio loses its lines and fails at its next call.
 * Returns 0, EPD_EMULATOR_E_SETTINGS (a setting out of its range, or settings whose size is
 * not one a version of them had; nothing changed) or EPD_EMULATOR_E_TRACE (the trace
 * file cannot be written; nothing changed). The strings are copied. */
int epd_header_emulator_reset(const EpdHeaderEmulatorSettings *settings);

/* Milliseconds on the header's clock since its last reset. */
uint64_t epd_header_emulator_clock_ms(void);

/* What the glass shows, as epd_emulator_glass: colours[row * 122 + column] for the 250 rows,
 * EPD_EMULATOR_WHITE, _BLACK or _RED; count at least 122 * 250. 0 or EPD_EMULATOR_E_ARGUMENT. */
int epd_header_emulator_glass(uint8_t *colours, uint32_t count);

/* Refreshes that redrew the glass. */
int epd_header_emulator_redraws(void);

/* 1 in deep sleep, 0 awake. */
int epd_header_emulator_asleep(void);

/* The protocol checker's findings (at most the first 10,000); a text lives until the next
 * lgpio call or reset. Past the last one: null. */
uint32_t epd_header_emulator_finding_count(void);
const char *epd_header_emulator_finding(uint32_t index);

/* Pictures written since the reset, and the path of the last one ("" before the first); the
 * path lives until the next lgpio call or reset. */
uint32_t epd_header_emulator_frame_count(void);
const char *epd_header_emulator_last_frame(void);

#ifdef __GNUC__
#pragma GCC visibility pop
#endif
#ifdef __cplusplus
}
#endif

#endif
