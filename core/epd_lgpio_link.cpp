// The panel's link through lgpio, and its two buses.
#include "epd_lgpio_link.h"

#include <lgpio.h>
#include <string.h>
#include <time.h>

#include "epd_core.h"
#include "standard_streams.h"

namespace {

// Carries the panel's commands, data, reset and busy line over lgpio, as functions placed in an
// EpdBus with the link as their context. One set sends blocks, remembers the data/command level
// and reports failed line writes; the other sends single bytes and reports only failed transfers.
// Both reach the chip and SPI through the link's pointers, so they work alike on handles the link
// opened and on handles kept elsewhere. A link must be set up by epd_lgpio_link_open or
// epd_lgpio_link_over before its bus is used, and must outlive that bus.
constexpr int kPi5Chip = 4;
constexpr int kHeaderChip = 0;
// The kernel's spidev refuses a message longer than its buffer (4096 bytes by default).
constexpr uint32_t kSpiPieceBytes = 4096;

EpdLgpioLink &link_of(void *context)
{
    return *static_cast<EpdLgpioLink *>(context);
}

// 1 for a Pi 5's RP1 (also a Compute Module 5 and a Pi 500), 0 for the SoC's own header
// chip on earlier boards, -1 for any other chip.
int header_label_kind(const char *label)
{
    if (strcmp(label, "pinctrl-rp1") == 0) {
        return 1;
    }
    if (strcmp(label, "pinctrl-bcm2711") == 0 || strcmp(label, "pinctrl-bcm2835") == 0) {
        return 0;
    }
    return -1;
}

int set_dc(EpdLgpioLink &link, int level)
{
    const int result = lgGpioWrite(*link.chip, link.dc_line, level);
    // After a failed write the level is unknown; -1 equals neither 0 nor 1, so the next block
    // writes the line again instead of relying on it.
    link.dc_level = result < 0 ? -1 : level;
    return result < 0 ? result : 0;
}

// Bytes in pieces spidev takes.
int write_pieces(EpdLgpioLink &link, const uint8_t *bytes, uint32_t count)
{
    // 10000 bytes go out as 4096, 4096 and 1808. A failure ends the loop, but the pieces before it
    // have already reached the bus.
    for (uint32_t sent = 0; sent < count; sent += kSpiPieceBytes) {
        const uint32_t piece = count - sent < kSpiPieceBytes ? count - sent : kSpiPieceBytes;
        const int result = lgSpiWrite(*link.spi, (const char *)bytes + sent, (int)piece);
        if (result < 0) {
            return result;
        }
    }
    return 0;
}

int write_block(EpdLgpioLink &link, int dc, const uint8_t *bytes, uint32_t count)
{
    // Without bytes the line is left alone, so a command with no parameters leaves it low and the
    // next command needs no line write.
    if (count == 0) {
        return 0;
    }
    if (link.dc_level != dc) {
        const int result = set_dc(link, dc);
        if (result < 0) {
            return result;
        }
    }
    return write_pieces(link, bytes, count);
}

// Every byte its own transfer, the data/command line written before it. As the classic
// calls always did, only the transfers' results count: a line write that fails shows up as
// a panel that does not answer.
int write_bytewise(EpdLgpioLink &link, int dc, const uint8_t *bytes, uint32_t count)
{
    for (uint32_t i = 0; i < count; i++) {
        link.byte = (char)bytes[i];
        // dc_level is not updated here, so the level write_block remembers holds only while the
        // link is not also driven byte by byte.
        lgGpioWrite(*link.chip, link.dc_line, dc);
        const int result = lgSpiWrite(*link.spi, &link.byte, 1);
        if (result < 0) {
            return result;
        }
    }
    return 0;
}

int blocks_command(void *context, uint8_t command, const uint8_t *parameters, uint32_t count)
{
    EpdLgpioLink &link = link_of(context);
    const int result = write_block(link, 0, &command, 1);
    // Parameters follow only a command byte that went out; otherwise they would reach the
    // controller without their command.
    return result < 0 ? result : write_block(link, 1, parameters, count);
}

int blocks_data(void *context, const uint8_t *bytes, uint32_t count)
{
    return write_block(link_of(context), 1, bytes, count);
}

int bytes_command(void *context, uint8_t command, const uint8_t *parameters, uint32_t count)
{
    EpdLgpioLink &link = link_of(context);
    const int result = write_bytewise(link, 0, &command, 1);
    return result < 0 ? result : write_bytewise(link, 1, parameters, count);
}

int bytes_data(void *context, const uint8_t *bytes, uint32_t count)
{
    return write_bytewise(link_of(context), 1, bytes, count);
}

int blocks_reset(void *context, int level)
{
    EpdLgpioLink &link = link_of(context);
    const int result = lgGpioWrite(*link.chip, link.reset_line, level);
    return result < 0 ? result : 0;
}

// Reports success whatever the line write returned, in keeping with write_bytewise.
int bytes_reset(void *context, int level)
{
    EpdLgpioLink &link = link_of(context);
    lgGpioWrite(*link.chip, link.reset_line, level);
    return 0;
}

int busy_line(void *context)
{
    EpdLgpioLink &link = link_of(context);
    // lgpio's result is passed on untouched: 0 or 1 is the level, a negative number an error.
    return lgGpioRead(*link.chip, link.busy_line);
}

void sleep_ms(void *, uint32_t ms)
{
    // lguSleep takes seconds; dividing by 1000.0 keeps the fraction, so 10 ms becomes 0.01 and not
    // 0.
    lguSleep(ms / 1000.0);
}

uint64_t now_ms(void *)
{
    // lguTimestamp reads the wall clock, which jumps when the network sets it after boot.
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // 12 s and 345678901 ns give 12345 ms. The clock's starting point is arbitrary, so only
    // differences between two readings mean anything.
    return (uint64_t)now.tv_sec * 1000u + (uint64_t)now.tv_nsec / 1000000u;
}

const char *error_text(void *, int error)
{
    return lguErrorText(error);
}

void release_own(void *context)
{
    EpdLgpioLink &link = link_of(context);
    // The pointer comparison is the test of ownership: handles kept elsewhere fail it and stay
    // open. Setting -1 after closing makes a second call harmless.
    if (link.spi == &link.spi_handle && link.spi_handle >= 0) {
        lgSpiClose(link.spi_handle);
        link.spi_handle = -1;
    }
    if (link.chip == &link.chip_handle && link.chip_handle >= 0) {
        lgGpiochipClose(link.chip_handle);
        link.chip_handle = -1;
    }
}

void fill_bus(EpdLgpioLink *link, EpdBus *bus, bool blocks)
{
    epd_bus_init(bus);
    bus->context = link;
    bus->command = blocks ? blocks_command : bytes_command;
    bus->data = blocks ? blocks_data : bytes_data;
    bus->reset = blocks ? blocks_reset : bytes_reset;
    bus->busy = busy_line;
    bus->sleep_ms = sleep_ms;
    bus->now_ms = now_ms;
    bus->error_text = error_text;
    bus->release = release_own;
}

void set_wiring(EpdLgpioLink *link, const EpdWiring *wiring)
{
    link->reset_line = wiring->reset_line;
    link->dc_line = wiring->dc_line;
    link->busy_line = wiring->busy_line;
    // For handles kept elsewhere this is an assumption: their owner must have left the line low,
    // or the first command byte would go out as data with no line write before it.
    link->dc_level = 0;  // claimed low
}

}  // namespace

void epd_wiring_default(EpdWiring *wiring)
{
    if (wiring == nullptr) {
        return;
    }
    wiring->size = sizeof *wiring;
    // A negative chip asks epd_lgpio_link_open to look for the header's chip by its label.
    wiring->chip = -1;
    wiring->spi_device = 0;
    wiring->spi_channel = 0;
    wiring->spi_baud = 8000000;
    wiring->reset_line = 17;
    wiring->dc_line = 25;
    wiring->busy_line = 24;
}

int epd_open_header_chip_by_label(int *pi5)
{
    static const int kCandidates[] = {kHeaderChip, kPi5Chip};
    for (int chip : kCandidates) {
        const int handle = lgGpiochipOpen(chip);
        if (handle < 0) {
            continue;
        }
        lgChipInfo_t info;
        if (lgGpioGetChipInfo(handle, &info) == LG_OKAY) {
            // The label is compared with strcmp, so it is given a terminator whatever the call
            // filled in.
            info.label[sizeof info.label - 1] = '\0';
            const int kind = header_label_kind(info.label);
            if (kind >= 0) {
                *pi5 = kind;
                // The handle is returned open and is the caller's to close. When nothing matches,
                // `*pi5` is left as it was.
                return handle;
            }
        }
        lgGpiochipClose(handle);
    }
    return -1;
}

void epd_lgpio_link_over(EpdLgpioLink *link, const int *chip, const int *spi,
                         const EpdWiring *wiring)
{
    memset(link, 0, sizeof *link);
    link->chip = chip;
    link->spi = spi;
    // The memset leaves 0, which can be a real lgpio handle; -1 is what release_own takes as
    // nothing to close.
    link->chip_handle = -1;
    link->spi_handle = -1;
    set_wiring(link, wiring);
}

int epd_lgpio_link_open(EpdLgpioLink *link, const EpdWiring *wiring, EpdLinkFailure *why)
{
    /* A program started with 1 closed would have SPI take that number, and its printed lines
     * would go to the panel as data. Programs of this tree hold 0-2 themselves; this is for
     * the others. */
    epd_hold_standard_streams();
    // The link now points into itself, so it must stay at this address: a copy would still use the
    // original's handles, and release_own would not see them as its own.
    epd_lgpio_link_over(link, &link->chip_handle, &link->spi_handle, wiring);
    why->code = 0;
    why->chip = wiring->chip < 0 ? -1 : wiring->chip;
    why->line = -1;
    if (wiring->chip < 0) {
        int pi5 = 0;
        link->chip_handle = epd_open_header_chip_by_label(&pi5);
        if (link->chip_handle < 0) {
            // With no known label, chip 0 is tried anyway, and a failure reported from here is
            // that of this last attempt.
            link->chip_handle = lgGpiochipOpen(kHeaderChip);
        }
    } else {
        link->chip_handle = lgGpiochipOpen(wiring->chip);
    }
    if (link->chip_handle < 0) {
        // The error arrives in the handle itself, so it is saved before the handle is set back to
        // -1.
        why->code = link->chip_handle;
        link->chip_handle = -1;
        return EPD_E_CHIP;
    }
    const struct {
        int line;
        bool output;
        int level_or_flags;
    } claims[] = {
        {wiring->reset_line, true, 1},
        {wiring->dc_line, true, 0},
        {wiring->busy_line, false, LG_SET_PULL_UP},
    };
    for (const auto &claim : claims) {
        // The shared field is a level for an output but pull flags for an input, and the two lgpio
        // calls take it in different positions.
        const int claimed = claim.output
                                ? lgGpioClaimOutput(link->chip_handle, 0, claim.line, claim.level_or_flags)
                                : lgGpioClaimInput(link->chip_handle, claim.level_or_flags, claim.line);
        if (claimed < 0) {
            why->code = claimed;
            why->line = claim.line;
            // SPI is not open yet and its handle is still -1, so this closes only the chip, and
            // the lines claimed so far go with it.
            release_own(link);
            return EPD_E_LINE;
        }
    }
    link->spi_handle = lgSpiOpen(wiring->spi_device, wiring->spi_channel, wiring->spi_baud, 0);
    if (link->spi_handle < 0) {
        why->code = link->spi_handle;
        link->spi_handle = -1;
        release_own(link);
        return EPD_E_SPI;
    }
    return EPD_OK;
}

void epd_bus_lgpio_blocks(EpdLgpioLink *link, EpdBus *bus)
{
    fill_bus(link, bus, true);
}

void epd_bus_lgpio_bytes(EpdLgpioLink *link, EpdBus *bus)
{
    fill_bus(link, bus, false);
}
