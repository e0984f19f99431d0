/* Stand-in for the lgpio library's header, used when the real liblgpio is absent.
 * Declares, with the library's documented signatures and values, the functions and
 * constants this project calls, so the same board code compiles against either. */
#ifndef EPD_SIM_LGPIO_H
#define EPD_SIM_LGPIO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Failures are negative. Calls that return a handle, count or byte use zero and up for it, so test
   for less than zero: the emulator's first handle is 0. */
#define LG_OKAY 0

/* line flags */
#define LG_SET_ACTIVE_LOW 4
/* The line flags are separate bits and may be combined with OR. */
#define LG_SET_OPEN_DRAIN 8
#define LG_SET_OPEN_SOURCE 16
/* The emulator's lgGpioRead looks at this bit alone: an input nothing drives reads 1 with it and 0
   without. */
#define LG_SET_PULL_UP 32
#define LG_SET_PULL_DOWN 64
#define LG_SET_PULL_NONE 128

/* error codes */
#define LG_INIT_FAILED -1
#define LG_BAD_HANDLE -5
#define LG_NOT_PERMITTED -7
#define LG_GPIO_IN_USE -11
#define LG_I2C_OPEN_FAILED -26
#define LG_SERIAL_OPEN_FAILED -27
#define LG_SPI_OPEN_FAILED -28
#define LG_BAD_I2C_BUS -29
#define LG_BAD_SERIAL_PARAM -40
#define LG_BAD_SPI_COUNT -43
#define LG_SERIAL_READ_NO_DATA -46
#define LG_SPI_XFER_FAILED -48
#define LG_BAD_READ -76
#define LG_BAD_WRITE -77
#define LG_CANNOT_OPEN_CHIP -78
#define LG_GPIO_BUSY -79
#define LG_GPIO_NOT_ALLOCATED -80
#define LG_NOT_A_GPIOCHIP -81
#define LG_BAD_CONFIG_FILE -91
#define LG_BAD_CONFIG_VALUE -92
#define LG_NO_PERMISSIONS -93
#define LG_BAD_PWM_FREQ -102
#define LG_BAD_PWM_DUTY -103
#define LG_GPIO_NOT_AN_OUTPUT -104

typedef struct lgChipInfo_s {
    /* The line count is the same for each emulated chip. */
    uint32_t lines;
    /* Both texts include their ending zero, so at most 31 characters fit; the emulator cuts longer
       ones. */
    char name[32];
    char label[32];
} lgChipInfo_t, *lgChipInfo_p;

int lgGpiochipOpen(int gpioDev);
int lgGpiochipClose(int handle);
int lgGpioGetChipInfo(int handle, lgChipInfo_p chipInfo);
int lgGpioClaimInput(int handle, int lFlags, int gpio);
/* The flags come before the line number here. All the arguments are int, so swapping them compiles
   without a word. */
int lgGpioClaimOutput(int handle, int lFlags, int gpio, int level);
int lgGpioFree(int handle, int gpio);
int lgGpioRead(int handle, int gpio);
int lgGpioWrite(int handle, int gpio, int level);
int lgTxPwm(int handle, int gpio, float pwmFrequency, float pwmDutyCycle, int pwmOffset,
            int pwmCycles);

int lgSpiOpen(int spiDev, int spiChan, int spiBaud, int spiFlags);
int lgSpiClose(int handle);
int lgSpiRead(int handle, char *rxBuf, int count);
int lgSpiWrite(int handle, const char *txBuf, int count);
int lgSpiXfer(int handle, const char *txBuf, char *rxBuf, int count);

int lgI2cOpen(int i2cDev, int i2cAddr, int i2cFlags);
int lgI2cClose(int handle);

int lgSerialOpen(const char *serDev, int serBaud, int serFlags);
int lgSerialClose(int handle);
/* Returns 0 to 255 for a byte, which keeps it apart from the negative codes. */
int lgSerialReadByte(int handle);
int lgSerialWriteByte(int handle, int byteVal);
int lgSerialRead(int handle, char *rxBuf, int count);
/* In the emulator success is LG_OKAY, not the count that lgSpiWrite returns. */
int lgSerialWrite(int handle, const char *txBuf, int count);

void lguSleep(double sleepSecs);
/* Nanoseconds here, seconds in lguTime: 1500000000 against 1.5. */
uint64_t lguTimestamp(void);
double lguTime(void);
/* The emulator returns string literals, so the caller must not free them. */
const char *lguErrorText(int error);

#ifdef __cplusplus
}
#endif

#endif
