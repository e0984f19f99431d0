/* The one seam between a panel and the hardware: what the panel's controller needs from the
 * host, as a table of functions with a context. The library brings three: lgpio in blocks
 * (epd_bus_lgpio_blocks, the core's default), lgpio byte by byte (epd_bus_lgpio_bytes, the
 * traffic of the classic EPD_* calls) and, with the emulator backend, the emulated
 * controller driven directly (epd_emulator.h). A program may bring its own.
 *
 * Every function returning int returns 0 or a negative error of the bus's own (for the
 * lgpio buses, lgpio's error codes); the panel stops using a bus after its first error. */
#ifndef EPD_BUS_H
#define EPD_BUS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
#ifdef __GNUC__
#pragma GCC visibility push(default) /* the library exports what this header declares */
#endif

typedef struct EpdBus {
    uint32_t size; /* sizeof(EpdBus), as epd_bus_init sets it */
    void *context;
    /* One command byte (data/command line low), then its parameters (high); count may be 0. */
    int (*command)(void *context, uint8_t command, const uint8_t *parameters, uint32_t count);
    /* Data bytes (data/command line high) for the command sent last. */
    int (*data)(void *context, const uint8_t *bytes, uint32_t count);
    /* The reset line: 0 holds the controller in reset, 1 lets it run. */
    int (*reset)(void *context, int level);
    /* The busy line: 1 busy, 0 idle, or a negative error when it cannot be read. */
    int (*busy)(void *context);
    /* Sleeps about ms milliseconds. */
    void (*sleep_ms)(void *context, uint32_t ms);
    /* Milliseconds on a clock that never jumps (not the wall clock), for the refresh policy. */
    uint64_t (*now_ms)(void *context);
    /* The text of one of the bus's own error codes. */
    const char *(*error_text)(void *context, int error);
    /* Releases what the bus holds; called once, by the panel's close. May be null. */
    void (*release)(void *context);
} EpdBus;

/* Every function null, no context, and `size` set: start a bus of your own here. */
void epd_bus_init(EpdBus *bus);

/* The wiring of a panel on a Pi's header, and the lgpio buses' settings. */
typedef struct {
    uint32_t size;  /* sizeof(EpdWiring), as epd_wiring_default sets it */
    int chip;       /* /dev/gpiochipN, or -1: the header's chip, found by its label */
    int spi_device; /* /dev/spidevD.C */
    int spi_channel;
    int spi_baud;   /* bits per second */
    int reset_line; /* Broadcom GPIO numbers on that chip */
    int dc_line;
    int busy_line;
} EpdWiring;

/* The header's panel: chip by label, SPI 0.0 at 8 MHz, reset 17, data/command 25, busy 24;
 * and `size` set. Start a wiring of your own here, then change what differs. */
void epd_wiring_default(EpdWiring *wiring);

#ifdef __GNUC__
#pragma GCC visibility pop
#endif
#ifdef __cplusplus
}
#endif

#endif
