#include "board_lgpio.h"

#include "epd_lgpio_link.h"

#include <lgpio.h>
#include <stdio.h>
#include <string.h>

int Gpio_handle = 0;
int SPI_handle = 0;
int I2C_handle = 0;
int UART_handle = 0;

const char *Lgpio_cpuinfo_path = "/proc/cpuinfo";

namespace {

const int kPi5Chip = 4;
const int kHeaderChip = 0;
const int kPullUp = 32;  // LG_SET_PULL_UP
/* The kernel's spidev refuses a message longer than its buffer (4096 bytes by default). */
const int kSpiPieceBytes = 4096;

/* A Pi's cpuinfo is a few KB, its model on the last lines; a file that goes on past this is
 * no Pi's (or never ends, as a device file need not). */
const size_t kCpuinfoLimit = 64 * 1024;

/* 1 when the file's first 64 KiB contain "Pi 5", 0 when the file is no longer than that and
 * has none, -1 when it cannot be read or is longer without one: the model would lie further
 * on, so it is unknown rather than "not a Pi 5". The file is scanned in blocks; the tail of
 * each block is carried into the next so a match across a block boundary is still seen. */
int model_is_pi5(const char *path)
{
    FILE *file = fopen(path, "r");
    if (file == NULL) {
        return -1;
    }
    static const char kNeedle[] = "Pi 5";
    const size_t keep = sizeof kNeedle - 2;  // needle length - 1
    char block[512 + 1];
    size_t carried = 0;
    size_t total = 0;
    int found = 0;
    while (!found && total < kCpuinfoLimit) {
        size_t room = sizeof block - 1 - carried;
        if (room > kCpuinfoLimit - total) {
            room = kCpuinfoLimit - total;
        }
        size_t got = fread(block + carried, 1, room, file);
        if (got == 0) {
            break;
        }
        total += got;
        size_t length = carried + got;
        block[length] = '\0';
        found = strstr(block, kNeedle) != NULL;
        carried = length < keep ? length : keep;
        memmove(block, block + length - carried, carried);
    }
    int too_long = !found && total == kCpuinfoLimit && fgetc(file) != EOF;
    int failed = ferror(file) || too_long;
    fclose(file);
    return failed ? -1 : found;
}

/* The way when no chip names itself: the model in cpuinfo, then the chip numbers. */
int open_header_by_model(void)
{
    int pi5 = model_is_pi5(Lgpio_cpuinfo_path);
    if (pi5 < 0) {
        puts("The Raspberry PI model is not determine!");
        return -1;
    }
    if (pi5) {
        Gpio_handle = lgGpiochipOpen(kPi5Chip);
        if (Gpio_handle < 0) {
            /* Kernels from 6.6.45 on put a Pi 5's header lines on chip 0. */
            Gpio_handle = lgGpiochipOpen(kHeaderChip);
        }
        if (Gpio_handle < 0) {
            puts("gpiochip4 open failed");
            return -1;
        }
        puts("open pi 5 gpiochip");
        return 0;
    }
    Gpio_handle = lgGpiochipOpen(kHeaderChip);
    if (Gpio_handle < 0) {
        puts("gpiochip0 open failed");
        return -1;
    }
    puts("open pi gpiochip");
    return 0;
}

}  // namespace

int Lgpio_export(void)
{
    int pi5 = 0;
    int handle = epd_open_header_chip_by_label(&pi5);
    if (handle >= 0) {
        Gpio_handle = handle;
        puts(pi5 ? "open pi 5 gpiochip" : "open pi gpiochip");
        return 0;
    }
    return open_header_by_model();
}

int Lgpio_set_pinmode(int pin, int mode)
{
    if (mode == 1) {
        return lgGpioClaimOutput(Gpio_handle, 0, pin, 0);
    }
    if (mode == 0) {
        return lgGpioClaimInput(Gpio_handle, kPullUp, pin);
    }
    return 0;
}

uint8_t Lgpio_read_pin(int pin)
{
    return (uint8_t)lgGpioRead(Gpio_handle, pin);
}

int Lgpio_read_level(int pin)
{
    return lgGpioRead(Gpio_handle, pin);
}

void Lgpio_write_pin(int pin, int level)
{
    lgGpioWrite(Gpio_handle, pin, level);
}

void LG_SPI_Init(int device, int channel, int baud)
{
    SPI_handle = lgSpiOpen(device, channel, baud, 0);
}

void LG_SPI_writebyte(uint8_t byte)
{
    char buffer[1] = {(char)byte};
    lgSpiWrite(SPI_handle, buffer, 1);
}

uint8_t LG_SPI_readbyte(void)
{
    char buffer[1] = {0};  // a failed read returns 0
    lgSpiRead(SPI_handle, buffer, 1);
    return (uint8_t)buffer[0];
}

void LG_SPI_write_bytes(const uint8_t *buf, int count)
{
    for (int sent = 0; sent < count; sent += kSpiPieceBytes) {
        int piece = count - sent < kSpiPieceBytes ? count - sent : kSpiPieceBytes;
        if (lgSpiWrite(SPI_handle, (const char *)buf + sent, piece) < 0) {
            return;
        }
    }
}

void LG_I2C_Init(uint8_t address)
{
    I2C_handle = lgI2cOpen(1, address, 0);
}

void LG_UART_Init(const char *dev, int baud)
{
    UART_handle = lgSerialOpen(dev, baud, 0);
}

void LG_UART_writebyte(uint8_t byte)
{
    lgSerialWriteByte(UART_handle, byte);
}

int LG_UART_readbyte(void)
{
    return lgSerialReadByte(UART_handle);
}

void LG_UART_writebytes(const uint8_t *buf, int count)
{
    lgSerialWrite(UART_handle, (const char *)buf, count);
}

void LG_UART_readbytes(uint8_t *buf, int count)
{
    lgSerialRead(UART_handle, (char *)buf, count);
}

void LG_PWM(int pin, float frequency, float duty)
{
    lgTxPwm(Gpio_handle, pin, frequency, duty, 0, 0);
}

void Gpio_unexport(void)
{
    lgSpiClose(SPI_handle);
    lgGpiochipClose(Gpio_handle);
    /* The numbers go back to lgpio's table, which hands them out again: a later call
     * through them would reach whatever opened next. */
    SPI_handle = LG_BAD_HANDLE;
    Gpio_handle = LG_BAD_HANDLE;
}

void delay(uint32_t ms)
{
    lguSleep(ms / 1000.0);
}

double Lgpio_time(void)
{
    return lguTime();
}
