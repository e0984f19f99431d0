/* Panel driver for the 2.13-inch three-colour e-paper panel (122 x 250): the control lines
 * and SPI link, controller set-up, refreshes, deep sleep, full-frame and window transfers. */
#ifndef EPD_2IN13_EPD_H
#define EPD_2IN13_EPD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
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
void EPD_GPIO_Init(void);
void Epaper_Write_Command(uint8_t command);
void Epaper_Write_Data(uint8_t data);
void Epaper_READBUSY(void);
void delay_xms(int n);

/* Nonzero once the GPIO chip or SPI could not be opened or a busy wait failed (the panel
 * did not answer in time, or the busy line could not be read). EPD_GPIO_Init clears it. */
int EPD_Failed(void);
/* Sets the busy wait's time limit; EPD_GPIO_Init restores EPD_BUSY_TIMEOUT_MS. */
void EPD_Set_Busy_Timeout(uint32_t ms);

/* Controller set-up. */
void EPD_HW_Init(void);
void EPD_HW_Init_Fast(void);
void EPD_HW_Init_GUI(void);

/* Refresh triggers; each waits for the refresh to end. */
void EPD_Update(void);
void EPD_Update_Fast(void);
void EPD_Update_BaseMap(void);
void EPD_Part_Update(void);

void EPD_DeepSleep(void);
void EPD_WhiteScreen_White(void);
void EPD_WhiteScreen_White_Fast(void);

/* Full frames: planes of EPD_PLANE_BYTES, 16 bytes per row, MSB first; bw bit 1 = white,
 * red bit 1 = no red. EPD_Display sends the paint library's planes after EPD_HW_Init_GUI;
 * the other three send pictures through the shifted-row transform after EPD_HW_Init or
 * EPD_HW_Init_Fast. */
void EPD_Display(const uint8_t *bw, const uint8_t *red);
void EPD_WhiteScreen_ALL(const uint8_t *bw, const uint8_t *red);
void EPD_WhiteScreen_ALL_Fast(const uint8_t *bw, const uint8_t *red);
void EPD_SetRAMValue_BaseMap(const uint8_t *bw, const uint8_t *red);
/* One row of the shifted-row transform: six fill bits, then the row's first 122 bits;
 * complemented, all 128 output bits inverted. */
void EPD_Shift_Row(const uint8_t *row, uint8_t *out, int complemented);

/* Partial windows into the black/white RAM, shown with a partial refresh. */
void EPD_Dis_Part(uint32_t x_start, uint32_t y_start, const uint8_t *data, uint32_t height,
                  uint32_t width);
void EPD_Dis_Part_myself(uint32_t x_start1, uint32_t y_start1, const uint8_t *data1,
                         uint32_t x_start2, uint32_t y_start2, const uint8_t *data2,
                         uint32_t x_start3, uint32_t y_start3, const uint8_t *data3,
                         uint32_t x_start4, uint32_t y_start4, const uint8_t *data4,
                         uint32_t x_start5, uint32_t y_start5, const uint8_t *data5,
                         uint32_t height, uint32_t width);

#ifdef __cplusplus
}
#endif

#endif
