/* Board I/O layer: the GPIO chip, its lines, SPI, I2C, UART, PWM and sleeps, through lgpio.
 * The handles live in globals from the opens at start to the close at the end. */
#ifndef EPD_BOARD_LGPIO_H
#define EPD_BOARD_LGPIO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
#ifdef __GNUC__
#pragma GCC visibility push(default) /* the library exports what this header declares */
#endif

/* Handles lgpio handed out, or the negative error the open returned; 0 until set. */
extern int Gpio_handle;
extern int SPI_handle;
extern int I2C_handle;
extern int UART_handle;

/* Where Lgpio_export reads the board's model from; tests point it at a fixture. Only its
 * first 64 KiB are read (a Pi's is a few KB): a longer file with no "Pi 5" in them counts as
 * unreadable, as a missing one does. */
extern const char *Lgpio_cpuinfo_path;

/* Opens the GPIO chip that carries the header's lines into Gpio_handle, found by its label
 * (a Pi 5 or Compute Module 5 has them on gpiochip4 with older kernels, on gpiochip0 from
 * 6.6.45 on; earlier boards on gpiochip0), and prints which one. Returns 0, or -1 (with one
 * line) when none opens. */
int Lgpio_export(void);
/* Mode 1 claims the line as an output driven low, 0 as an input with pull-up; returns 0,
 * or lgpio's negative error (LG_GPIO_BUSY: another program holds the line). */
int Lgpio_set_pinmode(int pin, int mode);
/* The level, or the low byte of lgpio's error when the read fails. */
uint8_t Lgpio_read_pin(int pin);
/* The level 0 or 1, or lgpio's negative error. */
int Lgpio_read_level(int pin);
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

/* Closes SPI, then the GPIO chip: the end of every run, whatever failed before. Both
 * handles then read LG_BAD_HANDLE (-5), so nothing later reaches a handle lgpio gave out
 * again. */
void Gpio_unexport(void);

/* Sleeps about ms milliseconds (lguSleep: resumed after a signal). */
void delay(uint32_t ms);
/* The wall clock, in seconds since the epoch (lguTime), for showing the time of day. A Pi
 * has no real-time clock: this jumps when the network sets the time after boot, so never
 * measure a wait or a time limit with it; count the time slept instead. */
double Lgpio_time(void);

#ifdef __GNUC__
#pragma GCC visibility pop
#endif
#ifdef __cplusplus
}
#endif

#endif
