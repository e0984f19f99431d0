/* Panel driver for the 2.13-inch three-colour e-paper panel (122 x 250): the control lines
 * and SPI link, controller set-up, refreshes, deep sleep, full-frame and window transfers. */
#ifndef EPD_2IN13_EPD_H
#define EPD_2IN13_EPD_H

#include <stdint.h>

#include "epd_progress.h"

#ifdef __cplusplus
extern "C" {
#endif
#ifdef __GNUC__
#pragma GCC visibility push(default) /* the library exports what this header declares */
#endif

/* Wiring, Broadcom GPIO numbers on the header's chip. */
#define RST_LINE 17  /* controller reset, active low */
#define DC_LINE 25   /* 0 = command byte, 1 = data byte */
#define BUSY_LINE 24 /* 1 = controller busy */

#define EPD_WIDTH 122
#define EPD_HEIGHT 250
#define EPD_ROW_BYTES 16
#define EPD_PLANE_BYTES (EPD_ROW_BYTES * EPD_HEIGHT)

/* How long a busy wait may last before the panel counts as not answering, in ms. A full
 * three-colour refresh takes about 15 s at room temperature and grows as the panel gets
 * cold; a minute leaves room for that without hanging for ever on a missing panel. */
#define EPD_BUSY_TIMEOUT_MS 60000u

/* Link, framing, waits. */
/* Opens the GPIO chip, claims reset and data/command as outputs and busy as an input, opens
 * SPI 0.0 at 8 MHz, and clears EPD_Failed, EPD_Stopped and a stop request. Sends nothing to
 * the panel. Call it first; end the run with EPD_DeepSleep and Gpio_unexport. Called again
 * while its link is open, it closes that link first (Gpio_unexport) and opens it afresh. */
void EPD_GPIO_Init(void);
/* One command byte (data/command line low), as its own SPI transfer. */
void Epaper_Write_Command(uint8_t command);
/* One data byte (data/command line high), as its own SPI transfer. */
void Epaper_Write_Data(uint8_t data);
/* Waits while busy is high, polling every 1-10 ms, at most the busy timeout; a timeout or a
 * failed read prints one line and sets EPD_Failed. After a stop request (EPD_Request_Stop)
 * it waits at most one second more, then gives up with one line and sets EPD_Stopped.
 * After a wait that failed or gave up, nothing more is sent (later waits return at once)
 * but for one last EPD_DeepSleep. */
void Epaper_READBUSY(void);
/* Waits about n milliseconds (n <= 0: not at all). */
void delay_xms(int n);

/* Nonzero once the link failed (the GPIO chip or SPI could not be opened, a line could not
 * be claimed, an SPI write failed; from then on nothing more is sent) or a busy wait failed
 * (the panel did not answer in time, or the busy line could not be read; from then on
 * nothing more is sent but the last EPD_DeepSleep). EPD_GPIO_Init clears it. */
int EPD_Failed(void);
/* Asks the driver to stop waiting on the panel: the busy wait under way, or the next one,
 * gives up within a second if the panel is still busy. Safe to call from a signal handler.
 * EPD_GPIO_Init clears the request. */
void EPD_Request_Stop(void);
/* Nonzero once a stop request ended a busy wait (the refresh was cut short; as after a
 * failure, nothing more is sent but the last EPD_DeepSleep). Not counted by EPD_Failed. */
int EPD_Stopped(void);
/* Sets the busy wait's time limit for refreshes; EPD_GPIO_Init restores EPD_BUSY_TIMEOUT_MS.
 * Every other wait (after a reset, for the set-up) gives up after at most a second
 * (EPD_START_TIMEOUT_MS of epd_core.h), or this limit if it is less: the controller answers
 * there within milliseconds, so a missing panel is reported within about a second. */
void EPD_Set_Busy_Timeout(uint32_t ms);
/* Calls fn with context when a refresh that redraws the panel begins and when its wait ends
 * (epd_progress.h), so a program can say what it waits for; NULL turns it off. Kept
 * through EPD_GPIO_Init. */
void EPD_Set_Progress(EpdProgressFn fn, void *context);

/* Controller set-up. Each pulses reset (which also wakes the panel from deep sleep),
 * resets the controller and sets its RAM windows; none changes what the panel shows. */
/* For the shifted-row pictures (EPD_WhiteScreen_ALL, EPD_SetRAMValue_BaseMap) and the
 * white clear: 250 gate lines, X bytes decrementing. */
void EPD_HW_Init(void);
/* As EPD_HW_Init, with the short waveform loaded, for EPD_WhiteScreen_ALL_Fast and
 * EPD_WhiteScreen_White_Fast (about 2 s a refresh instead of 15). */
void EPD_HW_Init_Fast(void);
/* For the paint library's planes (EPD_Display): X bytes incrementing, rows as painted. */
void EPD_HW_Init_GUI(void);

/* Refresh triggers: each redraws the panel from RAM as it is and waits for the end. The
 * transfers below call them already; call one by hand only after writing RAM yourself. */
/* Full three-colour refresh (option 0xF7, about 15 s). */
void EPD_Update(void);
/* Fast three-colour refresh after EPD_HW_Init_Fast (option 0xC7). */
void EPD_Update_Fast(void);
/* Full refresh that keeps the picture as the base for partial windows (option 0xF4). */
void EPD_Update_BaseMap(void);
/* Partial refresh (option 0xFF): only black and white change; red stays as it was. */
void EPD_Part_Update(void);

/* Puts the controller into deep sleep (0x10 0x01): the picture stays, the panel draws
 * almost nothing and ignores SPI until the next set-up's reset. After a busy wait failed or
 * gave up, the first call sends a reset pulse before it (ending what the controller was
 * doing) and later calls send nothing. */
void EPD_DeepSleep(void);
/* Writes white into both RAMs and refreshes once (full); after EPD_HW_Init. */
void EPD_WhiteScreen_White(void);
/* The same with a fast refresh, after EPD_HW_Init_Fast; leaves RAM 0x26 white as the
 * previous picture for later partial windows. */
void EPD_WhiteScreen_White_Fast(void);

/* Full frames: planes of EPD_PLANE_BYTES, 16 bytes per row, MSB first; bw bit 1 = white,
 * red bit 1 = no red. EPD_Display sends the paint library's planes after EPD_HW_Init_GUI;
 * the other three send pictures through the shifted-row transform after EPD_HW_Init or
 * EPD_HW_Init_Fast. Each sends both planes (8000 data bytes) and then refreshes once by
 * itself: do not call an EPD_Update after it. A null plane sends nothing. */
/* The paint library's BWimage and RWimage, as painted; full refresh. */
void EPD_Display(const uint8_t *bw, const uint8_t *red);
/* A picture in the column-by-column layout of images.h; full refresh. */
void EPD_WhiteScreen_ALL(const uint8_t *bw, const uint8_t *red);
/* The same after EPD_HW_Init_Fast; fast refresh. */
void EPD_WhiteScreen_ALL_Fast(const uint8_t *bw, const uint8_t *red);
/* The same as the base for partial windows: full refresh, then the black/white picture
 * also goes into RAM 0x26 as the previous picture. */
void EPD_SetRAMValue_BaseMap(const uint8_t *bw, const uint8_t *red);
/* One row of the shifted-row transform: six fill bits, then the row's first 122 bits;
 * complemented, all 128 output bits inverted. row and out are EPD_ROW_BYTES each; a null
 * pointer does nothing. */
void EPD_Shift_Row(const uint8_t *row, uint8_t *out, int complemented);

/* Partial windows into the black/white RAM, shown with a partial refresh, after a base
 * picture (EPD_SetRAMValue_BaseMap). A window is height rows of width / 8 bytes (1 = white),
 * width / 8 rounded down: data holds exactly height x (width / 8) bytes, and that many are
 * sent (a width of 12 is one byte a row, as 8). x_start in pixels across the 122-pixel
 * side, used in whole bytes (x_start / 8), y_start the first of the 250 rows. A window
 * outside the controller's RAM (X bytes 0-15, rows 0-295), narrower than 8 pixels, with no
 * data or no rows is refused with one line and sends nothing. */
/* One window: a reset pulse, the window's bytes into RAM 0x24, one partial refresh. */
void EPD_Dis_Part(uint32_t x_start, uint32_t y_start, const uint8_t *data, uint32_t height,
                  uint32_t width);
/* Five windows of one size, then one partial refresh; each window starts a row earlier
 * (y_start - 1, except at row 0). If any window is refused, none is sent. */
void EPD_Dis_Part_myself(uint32_t x_start1, uint32_t y_start1, const uint8_t *data1,
                         uint32_t x_start2, uint32_t y_start2, const uint8_t *data2,
                         uint32_t x_start3, uint32_t y_start3, const uint8_t *data3,
                         uint32_t x_start4, uint32_t y_start4, const uint8_t *data4,
                         uint32_t x_start5, uint32_t y_start5, const uint8_t *data5,
                         uint32_t height, uint32_t width);

#ifdef __GNUC__
#pragma GCC visibility pop
#endif
#ifdef __cplusplus
}
#endif

#endif
