/* Board I/O layer: the GPIO chip, its lines, SPI, I2C, UART, PWM and sleeps, through lgpio.
 * The handles live in globals from the opens at start to the close at the end. */
#ifndef EPD_BOARD_LGPIO_H
#define EPD_BOARD_LGPIO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Handles lgpio handed out, or the negative error the open returned; 0 until set. */
extern int Gpio_handle;
extern int SPI_handle;
extern int I2C_handle;
extern int UART_handle;

/* Where Lgpio_export reads the board's model from; tests point it at a fixture. */
extern const char *Lgpio_cpuinfo_path;

/* Opens the GPIO chip of the header (gpiochip0; on a Pi 5 gpiochip4, then gpiochip0) into
 * Gpio_handle and prints which one. Returns 0, or -1 (with one line) when none opens. */
int Lgpio_export(void);
/* Claims a line (Broadcom number) of the open chip: mode 1 output, driven low; mode 0 input
 * with pull-up; any other mode does nothing. Always returns 0. */
int Lgpio_set_pinmode(int pin, int mode);
/* The level of a line: 0 or 1; any other value is the low byte of an lgpio error. */
uint8_t Lgpio_read_pin(int pin);
/* Drives an output line: level 0 low, any other value high. */
void Lgpio_write_pin(int pin, int level);

/* Opens /dev/spidevDEVICE.CHANNEL at baud bits per second into SPI_handle (negative when it
 * fails: SPI not enabled, or no permission). */
void LG_SPI_Init(int device, int channel, int baud);
/* One byte out as its own SPI transfer. */
void LG_SPI_writebyte(uint8_t byte);
/* One byte in over SPI; 0 when the read fails. */
uint8_t LG_SPI_readbyte(void);
/* count bytes out in one SPI transfer. */
void LG_SPI_write_bytes(const uint8_t *buf, int count);

/* Opens I2C bus 1 for the 7-bit device address into I2C_handle. */
void LG_I2C_Init(uint8_t address);

/* Opens a serial device (e.g. "/dev/ttyS0") at baud into UART_handle. The other UART calls
 * write or read through it: bytes as given, a read of one byte returns it (0-255) or a
 * negative lgpio error. */
void LG_UART_Init(const char *dev, int baud);
void LG_UART_writebyte(uint8_t byte);
int LG_UART_readbyte(void);
void LG_UART_writebytes(const uint8_t *buf, int count);
void LG_UART_readbytes(uint8_t *buf, int count);

/* Software PWM on an output line of the open chip: frequency in Hz, duty in percent (0-100),
 * running until changed. */
void LG_PWM(int pin, float frequency, float duty);

/* Closes SPI, then the GPIO chip: the end of every run, whatever failed before. */
void Gpio_unexport(void);
/* Sleeps ms milliseconds through lgpio's clock. */
void delay(uint32_t ms);
/* Seconds since the epoch, the wall clock, through lguTime. It jumps when the clock is set. */
double Lgpio_time(void);

#ifdef __cplusplus
}
#endif

#endif
