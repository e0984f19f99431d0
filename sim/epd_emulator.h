/* Emulated panels driven directly: each one an object of its own, with its own controller,
 * clock, timing, variants and faults, findings, trace file and pictures, reached through an
 * EpdBus with no lgpio in between. Any number live side by side in one process, sharing
 * nothing with each other or with the lgpio emulator (sim/epd_sim.h). Plain C types and
 * opaque handles, for C, C++ and Python (ctypes). With the emulator backend only.
 *
 * An emulator is not safe to use from two threads at once; two emulators are. */
#ifndef EPD_EMULATOR_H
#define EPD_EMULATOR_H

#include <stdint.h>

#include "epd_bus.h"

#ifdef __cplusplus
extern "C" {
#endif
#ifdef __GNUC__
#pragma GCC visibility push(default) /* the library exports what this header declares */
#endif

typedef struct EpdEmulator EpdEmulator;

/* Errors, as negative ints (epd_emulator_error_text says them). */
#define EPD_EMULATOR_E_ARGUMENT (-1)  /* a null pointer, or an argument out of its range */
#define EPD_EMULATOR_E_SETTINGS (-2)  /* a setting out of its range */
#define EPD_EMULATOR_E_TRACE (-3)     /* the trace file cannot be opened for writing, or is held */
#define EPD_EMULATOR_E_MEMORY (-4)    /* out of memory */
#define EPD_EMULATOR_E_BUSY_READ (-5) /* the busy line cannot be read (a fault) */

/* Readings of the controller that only a real panel can settle; each bit renders the
 * other reading (see the README's "The emulator"). */
#define EPD_EMULATOR_VARIANT_SOURCE_OFFSET 0x01u
#define EPD_EMULATOR_VARIANT_RESET_CLEARS 0x02u
#define EPD_EMULATOR_VARIANT_PARTIAL_DIFF 0x04u
#define EPD_EMULATOR_VARIANT_RED_OVER_BLACK 0x08u

/* Faults. The bits are those of the lgpio emulator's faults; its chip-open (0x02) and
 * SPI-open (0x04) faults have no place on a bus without lgpio and are refused. */
#define EPD_EMULATOR_FAULT_NO_PANEL 0x01u   /* busy floats high, bytes and reset reach nothing */
#define EPD_EMULATOR_FAULT_BUSY_STUCK 0x08u /* busy reads 1 whatever the controller does */
#define EPD_EMULATOR_FAULT_BUSY_READ 0x10u  /* reading busy gives EPD_EMULATOR_E_BUSY_READ */

typedef struct {
    uint32_t size;              /* sizeof(EpdEmulatorSettings), as the default sets it */
    const char *frames_dir;     /* PNG pictures of every redraw go here; null or "": none */
    int scale;                  /* PNG pixels per panel pixel, 1-16 */
    int lifelike;               /* 0: busy periods of milliseconds; 1: as long as a real panel's */
    int real_clock;             /* 0: a sleep moves the emulator's clock on at once; 1: sleeps sleep */
    unsigned variants;          /* EPD_EMULATOR_VARIANT_* bits */
    unsigned faults;            /* EPD_EMULATOR_FAULT_* bits */
    const char *trace_path;     /* a line per bus call and what the controller did; null or "": none */
    uint32_t keep_frames;       /* only the newest this many frames stay in frames_dir; 0: all */
    const char *animation_path; /* an animated PNG of every redraw, put in place when the
                                   emulator is freed; null or "": none */
} EpdEmulatorSettings;

/* No pictures, scale 3, short timing, virtual clock, no variant, no fault, no trace, every
 * frame kept, no animation; and `size` set. Start settings here, then change what differs. */
void epd_emulator_settings_default(EpdEmulatorSettings *settings);

/* A panel at power-on (black/white RAM all 1, red RAM all 0, the glass white, awake, not
 * busy) with its clock at 0. Null settings are the defaults; settings whose size is not one
 * a version of them had, EPD_EMULATOR_E_SETTINGS. Returns 0 and the emulator in
 * *emulator, or a negative error and null there. The strings are copied. */
int epd_emulator_new(const EpdEmulatorSettings *settings, EpdEmulator **emulator);
void epd_emulator_free(EpdEmulator *emulator); /* null: nothing */

/* A bus over the emulator: commands and data go to its controller byte by byte at its
 * clock's time, the reset line to its reset input, busy is read from it, sleeps and the
 * clock are its own. The bus's release does nothing: the emulator lives until
 * epd_emulator_free, and the bus may not be used after that. */
void epd_emulator_bus(EpdEmulator *emulator, EpdBus *bus);

/* The text of an error of this interface or of its buses. */
const char *epd_emulator_error_text(int error);

/* What the glass shows. */
#define EPD_EMULATOR_COLUMNS 122
#define EPD_EMULATOR_ROWS 250
#define EPD_EMULATOR_WHITE 0
#define EPD_EMULATOR_BLACK 1
#define EPD_EMULATOR_RED 2
/* There is no fourth code: a pixel black in the black/white RAM and set in the red RAM
 * shows red (black under EPD_EMULATOR_VARIANT_RED_OVER_BLACK). */

/* Row 0 first, column 0 first in each row: colours[row * 122 + column], count at least
 * 122 * 250. Returns 0 or EPD_EMULATOR_E_ARGUMENT. */
int epd_emulator_glass(const EpdEmulator *emulator, uint8_t *colours, uint32_t count);

/* Refreshes that redrew the glass. */
int epd_emulator_redraws(const EpdEmulator *emulator);

/* The protocol checker's findings, one line each in the order they happened (at most the
 * first 10,000). A finding's text lives until the emulator's next bus call or its free;
 * past the last one it is null. */
uint32_t epd_emulator_finding_count(const EpdEmulator *emulator);
const char *epd_emulator_finding(const EpdEmulator *emulator, uint32_t index);

/* Milliseconds on the emulator's clock since it was made. */
uint64_t epd_emulator_clock_ms(const EpdEmulator *emulator);

/* 1 in deep sleep (until a reset pulse), 0 awake, or EPD_EMULATOR_E_ARGUMENT. */
int epd_emulator_asleep(const EpdEmulator *emulator);

/* The controller's RAM (176 x 296 pixels): ram is the command byte that writes it,
 * EPD_EMULATOR_RAM_BLACK_WHITE or EPD_EMULATOR_RAM_RED; xbyte 0-21 holds columns
 * 8 xbyte to 8 xbyte + 7, the lowest in the most significant bit; row 0-295. Returns the
 * byte, or EPD_EMULATOR_E_ARGUMENT. */
#define EPD_EMULATOR_RAM_BLACK_WHITE 0x24
#define EPD_EMULATOR_RAM_RED 0x26
int epd_emulator_ram(const EpdEmulator *emulator, int ram, int xbyte, int row);

/* Pictures written so far, and the path of the last one ("" before the first). Each redraw
 * writes frame-NNNN.png, the landscape view (250 x 122) at the chosen scale as a palette PNG,
 * with frame-NNNN.json beside it (one line: the refresh kind, its start and duration on the
 * emulator's clock, the checker's findings since the frame before), and again latest.png;
 * at the first, the folder is held for this emulator alone and what earlier runs left there
 * (frames, and the temporaries of a run killed mid-frame) is removed. A folder another
 * emulator or program holds, or one or a picture that cannot be written, is said once on
 * standard error with the reason (and the holder), and no more are written. The path lives until the emulator's next bus call or its free. */
uint32_t epd_emulator_frame_count(const EpdEmulator *emulator);
const char *epd_emulator_last_frame(const EpdEmulator *emulator);

#ifdef __GNUC__
#pragma GCC visibility pop
#endif
#ifdef __cplusplus
}
#endif

#endif
