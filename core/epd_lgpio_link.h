/* The panel's link through lgpio: the GPIO chip with the three control lines and the SPI
 * device, and the two buses over it. The classic EPD_* calls keep their handles in the
 * board layer's globals and point a link at them; a panel opened by the core keeps them in
 * the link itself. Not part of the installed interface. */
#ifndef EPD_LGPIO_LINK_H
#define EPD_LGPIO_LINK_H

#include <stdint.h>

#include "epd_bus.h"

typedef struct {
    /* Where the handles are: read on every call, so a link over the board layer's globals
     * follows them. For a link of its own they point at chip_handle and spi_handle. */
    const int *chip;
    const int *spi;
    int chip_handle;
    int spi_handle;
    int reset_line;
    int dc_line;
    int busy_line;
    int dc_level; /* the level last written, -1 unknown */
    char byte;    /* the one byte of a byte-by-byte transfer */
} EpdLgpioLink;

/* What could not be opened, for the caller's message. */
typedef struct {
    int code; /* lgpio's error */
    int chip; /* the chip asked for; -1: the header's, by its label */
    int line; /* the line that could not be claimed; -1: none */
} EpdLinkFailure;

/* Opens the chip (wiring->chip, or the header's by its label), claims reset as an output
 * driven high (the controller keeps running as it was: low would hold it in reset), data/
 * command as an output driven low and busy as an input with pull-up, opens SPI. On a
 * failure closes what it opened and returns EPD_E_CHIP, EPD_E_LINE or EPD_E_SPI, saying in
 * *why what failed. */
int epd_lgpio_link_open(EpdLgpioLink *link, const EpdWiring *wiring, EpdLinkFailure *why);
/* A link over handles kept elsewhere (the board layer's), on the wiring's lines. */
void epd_lgpio_link_over(EpdLgpioLink *link, const int *chip, const int *spi,
                         const EpdWiring *wiring);

/* The bus over a link. In blocks: the data/command line written only when it changes, a
 * command byte in one lgSpiWrite, its parameters and data in pieces of at most 4096 bytes
 * (spidev's limit). Byte by byte: each byte its own lgSpiWrite with the data/command line
 * written before it. `release` closes SPI and the chip when the link opened them. */
void epd_bus_lgpio_blocks(EpdLgpioLink *link, EpdBus *bus);
void epd_bus_lgpio_bytes(EpdLgpioLink *link, EpdBus *bus);

/* The header's GPIO chip found by its label (pinctrl-rp1 on a Pi 5, Compute Module 5 and
 * Pi 500; pinctrl-bcm2711 and pinctrl-bcm2835 on earlier boards), trying the chip numbers
 * the header has had (0, then 4) and closing any other chip it opened: the handle, or -1
 * when no chip says so; *pi5 tells which kind it found. */
int epd_open_header_chip_by_label(int *pi5);

#endif
