// The lgpio functions on an emulated Raspberry Pi header: handles, line claims and levels,
// the SPI device wired to the panel's controller, and the I2C, serial, PWM and sleep calls
// the board layer wraps. Each call is recorded as an Event.
#include "lgpio.h"
#include "sim_internal.h"

#include <cmath>
#include <cstring>

using epdsim::Event;
using epdsim::detail::Claim;
using epdsim::detail::State;
using epdsim::detail::ensure_configured;
using epdsim::detail::record;
using epdsim::detail::state;

namespace {

Event make(Event::Kind kind, std::vector<int> args) {
    Event e;
    e.kind = kind;
    e.args = std::move(args);
    return e;
}

int finish(Event e, int result) {
    e.result = result;
    record(std::move(e));
    return result;
}

bool faulty(unsigned fault) { return (state().config.faults & fault) != 0; }

bool chip_open(int handle) { return state().chips.count(handle) != 0; }

bool valid_line(int gpio) { return gpio >= 0 && gpio < epdsim::detail::kHeaderLines; }

// The claim of `gpio` through `handle`, or null when that handle does not hold it.
Claim *claim_of(int handle, int gpio) {
    auto it = state().claims.find(gpio);
    if (it == state().claims.end() || it->second.handle != handle) return nullptr;
    return &it->second;
}

// A line the host drives: the panel's reset and data/command inputs follow it.
void drive(int gpio, int level) {
    level = level ? 1 : 0;
    if (gpio == epdsim::kDcLine) state().dc_level = level;
    // With no panel on the header the reset line reaches nothing.
    if (gpio == epdsim::kResetLine && !faulty(epdsim::kNoPanel)) {
        epdsim::detail::reset_line_level(level);
    }
}

int claim(Event e, int handle, int flags, int gpio, bool output, int level) {
    if (!chip_open(handle)) return finish(std::move(e), LG_BAD_HANDLE);
    // Offsets beyond the chip's lines: the emulator's choice of code.
    if (!valid_line(gpio)) return finish(std::move(e), LG_NOT_PERMITTED);
    if (state().claims.count(gpio)) return finish(std::move(e), LG_GPIO_BUSY);
    state().claims[gpio] = Claim{handle, output, flags, level ? 1 : 0};
    if (output) drive(gpio, level);
    return finish(std::move(e), LG_OKAY);
}

void spi_bytes_to_panel(const char *buf, int count) {
    if (faulty(epdsim::kNoPanel)) return;
    const int dc = state().dc_level;
    for (int i = 0; i < count; ++i) {
        epdsim::detail::controller_byte(static_cast<uint8_t>(buf[i]), dc);
    }
}

std::string bytes_text(const std::vector<uint8_t> &bytes) {
    std::string text = "[";
    char hex[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(hex, sizeof hex, "%s%02X", i ? " " : "", bytes[i]);
        text += hex;
    }
    return text + "]";
}

std::string quoted(const std::string &text) { return "\"" + text + "\""; }

std::string real_text(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

}  // namespace

std::string epdsim::Event::str() const {
    auto arg = [this](std::size_t i) { return i < args.size() ? std::to_string(args[i]) : "?"; };
    auto real = [this](std::size_t i) { return i < reals.size() ? real_text(reals[i]) : "?"; };
    const std::string b = bytes_text(bytes);
    std::string call;
    switch (kind) {
    case Kind::ChipOpen: call = "lgGpiochipOpen(" + arg(0) + ")"; break;
    case Kind::ChipClose: call = "lgGpiochipClose(" + arg(0) + ")"; break;
    case Kind::ChipInfo: call = "lgGpioGetChipInfo(" + arg(0) + ")"; break;
    case Kind::ClaimInput:
        call = "lgGpioClaimInput(" + arg(0) + ", " + arg(1) + ", " + arg(2) + ")";
        break;
    case Kind::ClaimOutput:
        call = "lgGpioClaimOutput(" + arg(0) + ", " + arg(1) + ", " + arg(2) + ", " + arg(3) + ")";
        break;
    case Kind::Free: call = "lgGpioFree(" + arg(0) + ", " + arg(1) + ")"; break;
    case Kind::Read: call = "lgGpioRead(" + arg(0) + ", " + arg(1) + ")"; break;
    case Kind::Write:
        call = "lgGpioWrite(" + arg(0) + ", " + arg(1) + ", " + arg(2) + ")";
        break;
    case Kind::TxPwm:
        call = "lgTxPwm(" + arg(0) + ", " + arg(1) + ", " + real(0) + ", " + real(1) + ", " +
               arg(2) + ", " + arg(3) + ")";
        break;
    case Kind::SpiOpen:
        call = "lgSpiOpen(" + arg(0) + ", " + arg(1) + ", " + arg(2) + ", " + arg(3) + ")";
        break;
    case Kind::SpiClose: call = "lgSpiClose(" + arg(0) + ")"; break;
    case Kind::SpiRead: call = "lgSpiRead(" + arg(0) + ", " + b + ", " + arg(1) + ")"; break;
    case Kind::SpiWrite: call = "lgSpiWrite(" + arg(0) + ", " + b + ", " + arg(1) + ")"; break;
    case Kind::SpiXfer: call = "lgSpiXfer(" + arg(0) + ", " + b + ", " + arg(1) + ")"; break;
    case Kind::I2cOpen:
        call = "lgI2cOpen(" + arg(0) + ", " + arg(1) + ", " + arg(2) + ")";
        break;
    case Kind::I2cClose: call = "lgI2cClose(" + arg(0) + ")"; break;
    case Kind::SerialOpen:
        call = "lgSerialOpen(" + quoted(text) + ", " + arg(0) + ", " + arg(1) + ")";
        break;
    case Kind::SerialClose: call = "lgSerialClose(" + arg(0) + ")"; break;
    case Kind::SerialReadByte: call = "lgSerialReadByte(" + arg(0) + ")"; break;
    case Kind::SerialWriteByte:
        call = "lgSerialWriteByte(" + arg(0) + ", " + arg(1) + ")";
        break;
    case Kind::SerialRead:
        call = "lgSerialRead(" + arg(0) + ", " + b + ", " + arg(1) + ")";
        break;
    case Kind::SerialWrite:
        call = "lgSerialWrite(" + arg(0) + ", " + b + ", " + arg(1) + ")";
        break;
    case Kind::Sleep: return "lguSleep(" + real(0) + ")";
    }
    call += " = " + std::to_string(result);
    if (kind == Kind::ChipInfo && result == LG_OKAY) call += " " + text;
    if ((kind == Kind::SpiWrite || kind == Kind::SpiXfer) && dc >= 0) {
        call += " dc=" + std::to_string(dc);
    }
    return call;
}

extern "C" {

int lgGpiochipOpen(int gpioDev) {
    ensure_configured();
    State &s = state();
    Event e = make(Event::Kind::ChipOpen, {gpioDev});
    bool exists = false;
    for (int chip : s.config.chips) exists = exists || chip == gpioDev;
    if (!exists || faulty(epdsim::kChipOpenFails)) return finish(std::move(e), LG_CANNOT_OPEN_CHIP);
    const int handle = s.next_chip++;
    s.chips[handle] = gpioDev;
    return finish(std::move(e), handle);
}

int lgGpiochipClose(int handle) {
    ensure_configured();
    State &s = state();
    Event e = make(Event::Kind::ChipClose, {handle});
    if (!chip_open(handle)) return finish(std::move(e), LG_BAD_HANDLE);
    for (auto it = s.claims.begin(); it != s.claims.end();) {
        it = (it->second.handle == handle) ? s.claims.erase(it) : std::next(it);
    }
    s.chips.erase(handle);
    return finish(std::move(e), LG_OKAY);
}

int lgGpioGetChipInfo(int handle, lgChipInfo_p chipInfo) {
    ensure_configured();
    Event e = make(Event::Kind::ChipInfo, {handle});
    if (!chip_open(handle)) return finish(std::move(e), LG_BAD_HANDLE);
    // No place to put the answer: the emulator's choice of code.
    if (!chipInfo) return finish(std::move(e), LG_NOT_PERMITTED);
    const int chip = state().chips[handle];
    std::memset(chipInfo, 0, sizeof *chipInfo);
    chipInfo->lines = epdsim::detail::kHeaderLines;
    std::snprintf(chipInfo->name, sizeof chipInfo->name, "gpiochip%d", chip);
    // A Pi 5's header sits behind its RP1 when the kernel numbers it chip 4.
    std::snprintf(chipInfo->label, sizeof chipInfo->label, "%s",
                  chip == 4 ? "pinctrl-rp1" : "pinctrl-bcm2711");
    e.text = std::string(chipInfo->name) + " " + chipInfo->label;
    return finish(std::move(e), LG_OKAY);
}

int lgGpioClaimInput(int handle, int lFlags, int gpio) {
    ensure_configured();
    return claim(make(Event::Kind::ClaimInput, {handle, lFlags, gpio}), handle, lFlags, gpio,
                 false, 0);
}

int lgGpioClaimOutput(int handle, int lFlags, int gpio, int level) {
    ensure_configured();
    return claim(make(Event::Kind::ClaimOutput, {handle, lFlags, gpio, level}), handle, lFlags,
                 gpio, true, level);
}

int lgGpioFree(int handle, int gpio) {
    ensure_configured();
    Event e = make(Event::Kind::Free, {handle, gpio});
    if (!chip_open(handle)) return finish(std::move(e), LG_BAD_HANDLE);
    if (!claim_of(handle, gpio)) return finish(std::move(e), LG_GPIO_NOT_ALLOCATED);
    // The line keeps its last level; the panel sees no edge.
    state().claims.erase(gpio);
    return finish(std::move(e), LG_OKAY);
}

int lgGpioRead(int handle, int gpio) {
    ensure_configured();
    Event e = make(Event::Kind::Read, {handle, gpio});
    if (!chip_open(handle)) return finish(std::move(e), LG_BAD_HANDLE);
    const Claim *c = claim_of(handle, gpio);
    if (!c) return finish(std::move(e), LG_GPIO_NOT_ALLOCATED);
    if (c->output) return finish(std::move(e), c->level);
    const int pulled = (c->flags & LG_SET_PULL_UP) ? 1 : 0;
    if (gpio != epdsim::kBusyLine) return finish(std::move(e), pulled);
    if (faulty(epdsim::kBusyReadFails)) return finish(std::move(e), LG_BAD_READ);
    if (faulty(epdsim::kBusyStuckHigh)) return finish(std::move(e), 1);
    if (faulty(epdsim::kNoPanel)) return finish(std::move(e), pulled);
    return finish(std::move(e), epdsim::detail::controller_busy() ? 1 : 0);
}

int lgGpioWrite(int handle, int gpio, int level) {
    ensure_configured();
    Event e = make(Event::Kind::Write, {handle, gpio, level});
    if (!chip_open(handle)) return finish(std::move(e), LG_BAD_HANDLE);
    Claim *c = claim_of(handle, gpio);
    if (!c) {
        epdsim::detail::note_finding("write to line " + std::to_string(gpio) +
                                     ", which is not claimed");
        return finish(std::move(e), LG_GPIO_NOT_ALLOCATED);
    }
    if (!c->output) {
        epdsim::detail::note_finding("write to line " + std::to_string(gpio) +
                                     ", which is claimed as an input");
        return finish(std::move(e), LG_GPIO_NOT_AN_OUTPUT);
    }
    c->level = level ? 1 : 0;
    drive(gpio, level);
    return finish(std::move(e), LG_OKAY);
}

int lgTxPwm(int handle, int gpio, float pwmFrequency, float pwmDutyCycle, int pwmOffset,
            int pwmCycles) {
    ensure_configured();
    Event e = make(Event::Kind::TxPwm, {handle, gpio, pwmOffset, pwmCycles});
    e.reals = {pwmFrequency, pwmDutyCycle};
    if (!chip_open(handle)) return finish(std::move(e), LG_BAD_HANDLE);
    const Claim *c = claim_of(handle, gpio);
    if (!c) return finish(std::move(e), LG_GPIO_NOT_ALLOCATED);
    if (!c->output) return finish(std::move(e), LG_GPIO_NOT_AN_OUTPUT);
    return finish(std::move(e), LG_OKAY);
}

int lgSpiOpen(int spiDev, int spiChan, int spiBaud, int spiFlags) {
    ensure_configured();
    State &s = state();
    Event e = make(Event::Kind::SpiOpen, {spiDev, spiChan, spiBaud, spiFlags});
    // Only /dev/spidev0.0 exists: the panel's chip select is CE0.
    if (spiDev != 0 || spiChan != 0 || faulty(epdsim::kSpiOpenFails)) {
        return finish(std::move(e), LG_SPI_OPEN_FAILED);
    }
    const int handle = s.next_spi++;
    s.spis.insert(handle);
    return finish(std::move(e), handle);
}

int lgSpiClose(int handle) {
    ensure_configured();
    Event e = make(Event::Kind::SpiClose, {handle});
    if (!state().spis.erase(handle)) return finish(std::move(e), LG_BAD_HANDLE);
    return finish(std::move(e), LG_OKAY);
}

int lgSpiRead(int handle, char *rxBuf, int count) {
    ensure_configured();
    Event e = make(Event::Kind::SpiRead, {handle, count});
    if (!state().spis.count(handle)) return finish(std::move(e), LG_BAD_HANDLE);
    if (count <= 0) return finish(std::move(e), LG_BAD_SPI_COUNT);
    if (!rxBuf) return finish(std::move(e), LG_SPI_XFER_FAILED);
    // The panel has no data-out wire: the host clocks in zeros.
    std::memset(rxBuf, 0, static_cast<std::size_t>(count));
    e.bytes.assign(static_cast<std::size_t>(count), 0);
    return finish(std::move(e), count);
}

int lgSpiWrite(int handle, const char *txBuf, int count) {
    ensure_configured();
    Event e = make(Event::Kind::SpiWrite, {handle, count});
    e.dc = state().dc_level;
    if (!state().spis.count(handle)) return finish(std::move(e), LG_BAD_HANDLE);
    if (count <= 0) return finish(std::move(e), LG_BAD_SPI_COUNT);
    if (!txBuf) return finish(std::move(e), LG_SPI_XFER_FAILED);
    e.bytes.assign(txBuf, txBuf + count);
    spi_bytes_to_panel(txBuf, count);
    return finish(std::move(e), count);
}

int lgSpiXfer(int handle, const char *txBuf, char *rxBuf, int count) {
    ensure_configured();
    Event e = make(Event::Kind::SpiXfer, {handle, count});
    e.dc = state().dc_level;
    if (!state().spis.count(handle)) return finish(std::move(e), LG_BAD_HANDLE);
    if (count <= 0) return finish(std::move(e), LG_BAD_SPI_COUNT);
    if (!txBuf || !rxBuf) return finish(std::move(e), LG_SPI_XFER_FAILED);
    e.bytes.assign(txBuf, txBuf + count);
    spi_bytes_to_panel(txBuf, count);
    std::memset(rxBuf, 0, static_cast<std::size_t>(count));
    return finish(std::move(e), count);
}

int lgI2cOpen(int i2cDev, int i2cAddr, int i2cFlags) {
    ensure_configured();
    State &s = state();
    Event e = make(Event::Kind::I2cOpen, {i2cDev, i2cAddr, i2cFlags});
    // The header's I2C pins are bus 1; nothing answers on it, but the open works.
    if (i2cDev != 1) return finish(std::move(e), LG_I2C_OPEN_FAILED);
    const int handle = s.next_i2c++;
    s.i2cs.insert(handle);
    return finish(std::move(e), handle);
}

int lgI2cClose(int handle) {
    ensure_configured();
    Event e = make(Event::Kind::I2cClose, {handle});
    if (!state().i2cs.erase(handle)) return finish(std::move(e), LG_BAD_HANDLE);
    return finish(std::move(e), LG_OKAY);
}

int lgSerialOpen(const char *serDev, int serBaud, int serFlags) {
    ensure_configured();
    State &s = state();
    Event e = make(Event::Kind::SerialOpen, {serBaud, serFlags});
    e.text = serDev ? serDev : "";
    const bool known = e.text == "/dev/serial0" || e.text == "/dev/ttyAMA0" ||
                       e.text == "/dev/ttyS0";
    if (!known) return finish(std::move(e), LG_SERIAL_OPEN_FAILED);
    const int handle = s.next_serial++;
    s.serials.insert(handle);
    return finish(std::move(e), handle);
}

int lgSerialClose(int handle) {
    ensure_configured();
    Event e = make(Event::Kind::SerialClose, {handle});
    if (!state().serials.erase(handle)) return finish(std::move(e), LG_BAD_HANDLE);
    return finish(std::move(e), LG_OKAY);
}

int lgSerialReadByte(int handle) {
    ensure_configured();
    State &s = state();
    Event e = make(Event::Kind::SerialReadByte, {handle});
    if (!s.serials.count(handle)) return finish(std::move(e), LG_BAD_HANDLE);
    // Nothing received: the emulator answers LG_INIT_FAILED (-1), a plain "no byte".
    if (s.serial_in.empty()) return finish(std::move(e), LG_INIT_FAILED);
    const uint8_t byte = s.serial_in.front();
    s.serial_in.pop_front();
    e.bytes = {byte};
    return finish(std::move(e), byte);
}

int lgSerialWriteByte(int handle, int byteVal) {
    ensure_configured();
    Event e = make(Event::Kind::SerialWriteByte, {handle, byteVal});
    if (!state().serials.count(handle)) return finish(std::move(e), LG_BAD_HANDLE);
    e.bytes = {static_cast<uint8_t>(byteVal)};
    return finish(std::move(e), LG_OKAY);
}

int lgSerialRead(int handle, char *rxBuf, int count) {
    ensure_configured();
    State &s = state();
    Event e = make(Event::Kind::SerialRead, {handle, count});
    if (!s.serials.count(handle)) return finish(std::move(e), LG_BAD_HANDLE);
    if (count < 0 || (count > 0 && !rxBuf)) return finish(std::move(e), LG_BAD_READ);
    int got = 0;
    while (got < count && !s.serial_in.empty()) {
        rxBuf[got++] = static_cast<char>(s.serial_in.front());
        e.bytes.push_back(s.serial_in.front());
        s.serial_in.pop_front();
    }
    return finish(std::move(e), got);
}

int lgSerialWrite(int handle, const char *txBuf, int count) {
    ensure_configured();
    Event e = make(Event::Kind::SerialWrite, {handle, count});
    if (!state().serials.count(handle)) return finish(std::move(e), LG_BAD_HANDLE);
    if (count < 0 || (count > 0 && !txBuf)) return finish(std::move(e), LG_BAD_WRITE);
    if (count > 0) e.bytes.assign(txBuf, txBuf + count);
    return finish(std::move(e), LG_OKAY);
}

void lguSleep(double sleepSecs) {
    ensure_configured();
    Event e;
    e.kind = Event::Kind::Sleep;
    e.reals = {sleepSecs};
    record(std::move(e));
    epdsim::detail::clock_sleep(sleepSecs);
}

uint64_t lguTimestamp(void) {
    ensure_configured();
    return static_cast<uint64_t>(epdsim::detail::wall_clock_ns());
}

double lguTime(void) {
    ensure_configured();
    return static_cast<double>(epdsim::detail::wall_clock_ns()) / 1e9;
}

const char *lguErrorText(int error) {
    switch (error) {
    case LG_OKAY: return "no error";
    case LG_INIT_FAILED: return "initialisation failed";
    case LG_BAD_HANDLE: return "unknown handle";
    case LG_NOT_PERMITTED: return "GPIO operation not permitted";
    case LG_GPIO_IN_USE: return "GPIO already in use";
    case LG_I2C_OPEN_FAILED: return "can not open I2C device";
    case LG_SERIAL_OPEN_FAILED: return "can not open serial device";
    case LG_SPI_OPEN_FAILED: return "can not open SPI device";
    case LG_BAD_SPI_COUNT: return "bad SPI count";
    case LG_SPI_XFER_FAILED: return "spi xfer/read/write failed";
    case LG_BAD_READ: return "bad GPIO read";
    case LG_BAD_WRITE: return "bad GPIO write";
    case LG_CANNOT_OPEN_CHIP: return "can not open gpiochip";
    case LG_GPIO_BUSY: return "GPIO busy";
    case LG_GPIO_NOT_ALLOCATED: return "GPIO not allocated";
    case LG_NOT_A_GPIOCHIP: return "not a gpiochip";
    case LG_NO_PERMISSIONS: return "no permission to perform action";
    case LG_GPIO_NOT_AN_OUTPUT: return "GPIO not set as an output";
    default: return "unknown error";
    }
}

}  // extern "C"
