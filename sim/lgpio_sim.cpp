// The lgpio functions on an emulated Raspberry Pi header: handles, line claims and levels,
// the SPI device wired to the panel's controller, and the I2C, serial, PWM and sleep calls
// the board layer wraps. Each call is recorded as an Event; the panel's controller gets the
// SPI bytes with the data/command level, the reset line's level and the clock's time.
#include "lgpio.h"
#include "sim_internal.h"

#include <cmath>
#include <cstring>

using epd_sim::Event;
using epd_sim::detail::Claim;
using epd_sim::detail::ensure_configured;
using epd_sim::detail::record;
using epd_sim::detail::State;
using epd_sim::detail::state;

namespace {

Event make(Event::Kind kind, std::initializer_list<int> args)
{
    Event e;
    e.kind = kind;
    for (int arg : args) e.args.push_back(arg);
    return e;
}

int finish(Event &&e, int result)
{
    e.result = result;
    record(std::move(e));
    return result;
}

// Faults are bits of one mask, so several can be on together; where they compete, the order of the
// tests in the calling function decides.
bool faulty(unsigned fault) { return (state().config.faults & fault) != 0; }

using epd_sim::detail::Handle;
using epd_sim::detail::HandleKind;

// spidev's default buffer: a longer message is refused by the kernel.
constexpr int kSpidevBuffer = 4096;
// lgpio's own limit on one SPI transfer, checked before anything is sent.
constexpr int kMaxSpiCount = 65536;

int open_handle(HandleKind kind, const epd_sim::Chip &chip = {})
{
    std::vector<Handle> &handles = state().handles;
    std::size_t slot = 0;
    while (slot < handles.size() && handles[slot].kind != HandleKind::Free) ++slot;
    if (slot == handles.size()) handles.emplace_back();
    handles[slot] = Handle{kind, chip};
    return static_cast<int>(slot);
}

Handle *handle_of(int handle, HandleKind kind)
{
    std::vector<Handle> &handles = state().handles;
    if (handle < 0 || handle >= static_cast<int>(handles.size())) return nullptr;
    Handle &h = handles[static_cast<std::size_t>(handle)];
    return h.kind == kind ? &h : nullptr;
}

bool is_open(int handle, HandleKind kind) { return handle_of(handle, kind) != nullptr; }

bool close_handle(int handle, HandleKind kind)
{
    Handle *h = handle_of(handle, kind);
    if (!h) return false;
    *h = Handle{};
    return true;
}

bool valid_line(int gpio) { return gpio >= 0 && gpio < epd_sim::detail::kHeaderLines; }

bool held_elsewhere(int gpio)
{
    for (int line : state().config.held_lines) {
        if (line == gpio) return true;
    }
    return false;
}

// Claims are per chip: the same offset on two chips is two lines.
std::pair<int, int> line_key(int handle, int gpio)
{
    return {handle_of(handle, HandleKind::Chip)->chip.number, gpio};
}

// The claim of `gpio` on the chip of `handle`, whoever holds it; null when unclaimed.
Claim *claim_on_chip(int handle, int gpio)
{
    auto it = state().claims.find(line_key(handle, gpio));
    return it == state().claims.end() ? nullptr : &it->second;
}

// Needs an open chip handle, as line_key does.
bool on_header(int handle) { return handle_of(handle, HandleKind::Chip)->chip.header; }

// A line the host drives: the panel's reset and data/command inputs follow it.
void drive(int gpio, int level)
{
    level = level ? 1 : 0;
    if (gpio == epd_sim::kDcLine) state().dc_level = level;
    // With no panel on the header the reset line reaches nothing.
    if (gpio == epd_sim::kResetLine && !faulty(epd_sim::kNoPanel)) {
        state().ctl.reset_level(level, epd_sim::detail::clock_ns());
    }
}

// A line as `handle` would use it: its chip, its claim (null when unclaimed) and why it may
// not be used, or LG_OKAY. A line held by another program or through another handle is busy.
struct LineUse {
    // Null only when the handle is not an open chip. Both pointers lead into the shared state, so
    // use them before anything is opened, closed or freed.
    const Handle *chip;
    Claim *claim;
    int refusal;
};

LineUse line_use(int handle, int gpio)
{
    const Handle *chip = handle_of(handle, HandleKind::Chip);
    if (!chip) return {nullptr, nullptr, LG_BAD_HANDLE};
    // Offsets beyond the chip's lines: the emulator's choice of code.
    if (!valid_line(gpio)) return {chip, nullptr, LG_NOT_PERMITTED};
    if (held_elsewhere(gpio)) return {chip, nullptr, LG_GPIO_BUSY};
    auto it = state().claims.find({chip->chip.number, gpio});
    Claim *c = it == state().claims.end() ? nullptr : &it->second;
    if (c && c->handle != handle) return {chip, c, LG_GPIO_BUSY};
    return {chip, c, LG_OKAY};
}

int line_refusal(int handle, int gpio) { return line_use(handle, gpio).refusal; }

Claim &add_claim(int handle, int gpio, bool output, int flags, int level)
{
    Claim &c = state().claims[line_key(handle, gpio)];
    c = Claim{handle, output, flags, level ? 1 : 0};
    if (output && on_header(handle)) drive(gpio, level);
    return c;
}

int claim(Event &&e, int handle, int flags, int gpio, bool output, int level)
{
    const int refusal = line_refusal(handle, gpio);
    if (refusal != LG_OKAY) return finish(std::move(e), refusal);
    // Claimed again through the same handle: the library keeps the old flags and level.
    if (!claim_on_chip(handle, gpio)) add_claim(handle, gpio, output, flags, level);
    return finish(std::move(e), LG_OKAY);
}

// lgGpioWrite and lgTxPwm on a line not claimed as an output: the library claims it as one
// (switching an input over); the checker says so, as a driver should claim its lines.
Claim &output_claim(int handle, int gpio, const char *what)
{
    Claim *c = claim_on_chip(handle, gpio);
    if (!c) {
        epd_sim::detail::note_finding(std::string(what) + " line " + std::to_string(gpio) +
                                      ", which is not claimed");
        return add_claim(handle, gpio, true, 0, 0);
    }
    if (!c->output) {
        epd_sim::detail::note_finding(std::string(what) + " line " + std::to_string(gpio) +
                                      ", which is claimed as an input");
        c->output = true;
    }
    return *c;
}

// Why an SPI transfer of `count` bytes is refused, or LG_OKAY.
int spi_refusal(int handle, int count, bool buffers_given)
{
    if (!is_open(handle, HandleKind::Spi)) return LG_BAD_HANDLE;
    if (count <= 0 || count > kMaxSpiCount) return LG_BAD_SPI_COUNT;
    if (count > kSpidevBuffer || !buffers_given) return LG_SPI_XFER_FAILED;
    return LG_OKAY;
}

void spi_bytes_to_panel(const char *buf, int count)
{
    if (faulty(epd_sim::kNoPanel)) return;
    epd_sim::PanelController &panel = state().ctl;
    const bool data = state().dc_level != 0;
    const int64_t now = epd_sim::detail::clock_ns();
    for (int i = 0; i < count; ++i) panel.byte(static_cast<uint8_t>(buf[i]), data, now);
}

}  // namespace

extern "C" {

int lgGpiochipOpen(int gpioDev)
{
    const auto held = epd_sim::detail::hold_header();
    ensure_configured();
    Event e = make(Event::Kind::ChipOpen, {gpioDev});
    const epd_sim::Chip *chip = nullptr;
    for (const epd_sim::Chip &c : state().config.chips) {
        if (c.number == gpioDev) chip = &c;
    }
    if (!chip || faulty(epd_sim::kChipOpenFails)) return finish(std::move(e), LG_CANNOT_OPEN_CHIP);
    return finish(std::move(e), open_handle(HandleKind::Chip, *chip));
}

int lgGpiochipClose(int handle)
{
    const auto held = epd_sim::detail::hold_header();
    ensure_configured();
    State &s = state();
    Event e = make(Event::Kind::ChipClose, {handle});
    if (!is_open(handle, HandleKind::Chip)) return finish(std::move(e), LG_BAD_HANDLE);
    for (auto it = s.claims.begin(); it != s.claims.end();) {
        it = (it->second.handle == handle) ? s.claims.erase(it) : std::next(it);
    }
    close_handle(handle, HandleKind::Chip);
    return finish(std::move(e), LG_OKAY);
}

int lgGpioGetChipInfo(int handle, lgChipInfo_p chipInfo)
{
    const auto held = epd_sim::detail::hold_header();
    ensure_configured();
    Event e = make(Event::Kind::ChipInfo, {handle});
    const Handle *h = handle_of(handle, HandleKind::Chip);
    if (!h) return finish(std::move(e), LG_BAD_HANDLE);
    // No place to put the answer: the emulator's choice of code.
    if (!chipInfo) return finish(std::move(e), LG_NOT_PERMITTED);
    std::memset(chipInfo, 0, sizeof *chipInfo);
    chipInfo->lines = epd_sim::detail::kHeaderLines;
    std::snprintf(chipInfo->name, sizeof chipInfo->name, "gpiochip%d", h->chip.number);
    std::snprintf(chipInfo->label, sizeof chipInfo->label, "%s", h->chip.label.c_str());
    e.text = std::string(chipInfo->name) + " " + chipInfo->label;
    return finish(std::move(e), LG_OKAY);
}

int lgGpioClaimInput(int handle, int lFlags, int gpio)
{
    const auto held = epd_sim::detail::hold_header();
    ensure_configured();
    return claim(make(Event::Kind::ClaimInput, {handle, lFlags, gpio}), handle, lFlags, gpio,
                 false, 0);
}

int lgGpioClaimOutput(int handle, int lFlags, int gpio, int level)
{
    const auto held = epd_sim::detail::hold_header();
    ensure_configured();
    return claim(make(Event::Kind::ClaimOutput, {handle, lFlags, gpio, level}), handle, lFlags,
                 gpio, true, level);
}

int lgGpioFree(int handle, int gpio)
{
    const auto held = epd_sim::detail::hold_header();
    ensure_configured();
    Event e = make(Event::Kind::Free, {handle, gpio});
    if (!is_open(handle, HandleKind::Chip)) return finish(std::move(e), LG_BAD_HANDLE);
    const Claim *c = valid_line(gpio) ? claim_on_chip(handle, gpio) : nullptr;
    if (!c || c->handle != handle) return finish(std::move(e), LG_GPIO_NOT_ALLOCATED);
    // The line keeps its last level; the panel sees no edge.
    state().claims.erase(line_key(handle, gpio));
    return finish(std::move(e), LG_OKAY);
}

int lgGpioRead(int handle, int gpio)
{
    const auto held = epd_sim::detail::hold_header();
    ensure_configured();
    Event e = make(Event::Kind::Read, {handle, gpio});
    const int refusal = line_refusal(handle, gpio);
    if (refusal != LG_OKAY) return finish(std::move(e), refusal);
    const Claim *c = claim_on_chip(handle, gpio);
    if (!c) {
        // The library claims it as an input, without flags; a driver should claim its lines.
        epd_sim::detail::note_finding("read of line " + std::to_string(gpio) +
                                      ", which is not claimed");
        c = &add_claim(handle, gpio, false, 0, 0);
    }
    if (c->output) return finish(std::move(e), c->level);
    const int pulled = (c->flags & LG_SET_PULL_UP) ? 1 : 0;
    if (gpio != epd_sim::kBusyLine || !on_header(handle)) return finish(std::move(e), pulled);
    if (faulty(epd_sim::kBusyReadFails)) return finish(std::move(e), LG_BAD_READ);
    if (faulty(epd_sim::kBusyStuckHigh)) return finish(std::move(e), 1);
    if (faulty(epd_sim::kNoPanel)) return finish(std::move(e), pulled);
    return finish(std::move(e), state().ctl.busy(epd_sim::detail::clock_ns()) ? 1 : 0);
}

int lgGpioWrite(int handle, int gpio, int level)
{
    const auto held = epd_sim::detail::hold_header();
    ensure_configured();
    Event e = make(Event::Kind::Write, {handle, gpio, level});
    // One look-up of the chip and the claim: this runs before every byte on the bus.
    const LineUse line = line_use(handle, gpio);
    if (line.refusal != LG_OKAY) return finish(std::move(e), line.refusal);
    Claim &c = (line.claim && line.claim->output) ? *line.claim
                                                  : output_claim(handle, gpio, "write to");
    c.level = level ? 1 : 0;
    if (line.chip->chip.header) drive(gpio, level);
    return finish(std::move(e), LG_OKAY);
}

int lgTxPwm(int handle, int gpio, float pwmFrequency, float pwmDutyCycle, int pwmOffset,
            int pwmCycles)
{
    const auto held = epd_sim::detail::hold_header();
    ensure_configured();
    Event e = make(Event::Kind::TxPwm, {handle, gpio, pwmOffset, pwmCycles});
    e.reals = {pwmFrequency, pwmDutyCycle};
    // As the library does: the range checks come before the handle is looked at, and each
    // only refuses a value outside it, so a NaN passes both. 0 Hz stops the PWM.
    if (pwmFrequency != 0.0f && (pwmFrequency < 0.1f || pwmFrequency > 10000.0f)) {
        return finish(std::move(e), LG_BAD_PWM_FREQ);
    }
    if (pwmDutyCycle < 0.0f || pwmDutyCycle > 100.0f) {
        return finish(std::move(e), LG_BAD_PWM_DUTY);
    }
    const int refusal = line_refusal(handle, gpio);
    if (refusal != LG_OKAY) return finish(std::move(e), refusal);
    output_claim(handle, gpio, "PWM on");
    return finish(std::move(e), LG_OKAY);
}

int lgSpiOpen(int spiDev, int spiChan, int spiBaud, int spiFlags)
{
    const auto held = epd_sim::detail::hold_header();
    ensure_configured();
    Event e = make(Event::Kind::SpiOpen, {spiDev, spiChan, spiBaud, spiFlags});
    // Only /dev/spidev0.0 exists: the panel's chip select is CE0.
    if (spiDev != 0 || spiChan != 0 || faulty(epd_sim::kSpiOpenFails)) {
        return finish(std::move(e), LG_SPI_OPEN_FAILED);
    }
    return finish(std::move(e), open_handle(HandleKind::Spi));
}

int lgSpiClose(int handle)
{
    const auto held = epd_sim::detail::hold_header();
    ensure_configured();
    Event e = make(Event::Kind::SpiClose, {handle});
    if (!close_handle(handle, HandleKind::Spi)) return finish(std::move(e), LG_BAD_HANDLE);
    return finish(std::move(e), LG_OKAY);
}

int lgSpiRead(int handle, char *rxBuf, int count)
{
    const auto held = epd_sim::detail::hold_header();
    ensure_configured();
    Event e = make(Event::Kind::SpiRead, {handle, count});
    const int refusal = spi_refusal(handle, count, rxBuf != nullptr);
    if (refusal != LG_OKAY) return finish(std::move(e), refusal);
    // The panel has no data-out wire: the host clocks in zeros.
    std::memset(rxBuf, 0, static_cast<std::size_t>(count));
    e.bytes.assign(static_cast<std::size_t>(count), 0);
    return finish(std::move(e), count);
}

int lgSpiWrite(int handle, const char *txBuf, int count)
{
    const auto held = epd_sim::detail::hold_header();
    ensure_configured();
    Event e = make(Event::Kind::SpiWrite, {handle, count});
    e.dc = state().dc_level;
    const int refusal = spi_refusal(handle, count, txBuf != nullptr);
    if (refusal != LG_OKAY) return finish(std::move(e), refusal);
    e.bytes.assign(txBuf, txBuf + count);
    spi_bytes_to_panel(txBuf, count);
    return finish(std::move(e), count);
}

int lgSpiXfer(int handle, const char *txBuf, char *rxBuf, int count)
{
    const auto held = epd_sim::detail::hold_header();
    ensure_configured();
    Event e = make(Event::Kind::SpiXfer, {handle, count});
    e.dc = state().dc_level;
    const int refusal = spi_refusal(handle, count, txBuf != nullptr && rxBuf != nullptr);
    if (refusal != LG_OKAY) return finish(std::move(e), refusal);
    e.bytes.assign(txBuf, txBuf + count);
    spi_bytes_to_panel(txBuf, count);
    std::memset(rxBuf, 0, static_cast<std::size_t>(count));
    return finish(std::move(e), count);
}

int lgI2cOpen(int i2cDev, int i2cAddr, int i2cFlags)
{
    const auto held = epd_sim::detail::hold_header();
    ensure_configured();
    Event e = make(Event::Kind::I2cOpen, {i2cDev, i2cAddr, i2cFlags});
    // The header's I2C pins are bus 1; nothing answers on it, but the open works.
    if (i2cDev != 1) return finish(std::move(e), LG_BAD_I2C_BUS);
    return finish(std::move(e), open_handle(HandleKind::I2c));
}

int lgI2cClose(int handle)
{
    const auto held = epd_sim::detail::hold_header();
    ensure_configured();
    Event e = make(Event::Kind::I2cClose, {handle});
    if (!close_handle(handle, HandleKind::I2c)) return finish(std::move(e), LG_BAD_HANDLE);
    return finish(std::move(e), LG_OKAY);
}

int lgSerialOpen(const char *serDev, int serBaud, int serFlags)
{
    const auto held = epd_sim::detail::hold_header();
    ensure_configured();
    Event e = make(Event::Kind::SerialOpen, {serBaud, serFlags});
    e.text = serDev ? serDev : "";
    const bool known = e.text == "/dev/serial0" || e.text == "/dev/ttyAMA0" ||
                       e.text == "/dev/ttyS0";
    if (!known) return finish(std::move(e), LG_SERIAL_OPEN_FAILED);
    return finish(std::move(e), open_handle(HandleKind::Serial));
}

int lgSerialClose(int handle)
{
    const auto held = epd_sim::detail::hold_header();
    ensure_configured();
    Event e = make(Event::Kind::SerialClose, {handle});
    if (!close_handle(handle, HandleKind::Serial)) return finish(std::move(e), LG_BAD_HANDLE);
    return finish(std::move(e), LG_OKAY);
}

int lgSerialReadByte(int handle)
{
    const auto held = epd_sim::detail::hold_header();
    ensure_configured();
    State &s = state();
    Event e = make(Event::Kind::SerialReadByte, {handle});
    if (!is_open(handle, HandleKind::Serial)) return finish(std::move(e), LG_BAD_HANDLE);
    if (s.serial_in.empty()) return finish(std::move(e), LG_SERIAL_READ_NO_DATA);
    const uint8_t byte = s.serial_in.front();
    s.serial_in.pop_front();
    e.bytes = {byte};
    return finish(std::move(e), byte);
}

int lgSerialWriteByte(int handle, int byteVal)
{
    const auto held = epd_sim::detail::hold_header();
    ensure_configured();
    Event e = make(Event::Kind::SerialWriteByte, {handle, byteVal});
    if (!is_open(handle, HandleKind::Serial)) return finish(std::move(e), LG_BAD_HANDLE);
    e.bytes = {static_cast<uint8_t>(byteVal)};
    return finish(std::move(e), LG_OKAY);
}

int lgSerialRead(int handle, char *rxBuf, int count)
{
    const auto held = epd_sim::detail::hold_header();
    ensure_configured();
    State &s = state();
    Event e = make(Event::Kind::SerialRead, {handle, count});
    if (!is_open(handle, HandleKind::Serial)) return finish(std::move(e), LG_BAD_HANDLE);
    if (count < 0 || (count > 0 && !rxBuf)) return finish(std::move(e), LG_BAD_SERIAL_PARAM);
    if (count > 0 && s.serial_in.empty()) return finish(std::move(e), LG_SERIAL_READ_NO_DATA);
    int got = 0;
    while (got < count && !s.serial_in.empty()) {
        rxBuf[got++] = static_cast<char>(s.serial_in.front());
        e.bytes.push_back(s.serial_in.front());
        s.serial_in.pop_front();
    }
    return finish(std::move(e), got);
}

int lgSerialWrite(int handle, const char *txBuf, int count)
{
    const auto held = epd_sim::detail::hold_header();
    ensure_configured();
    Event e = make(Event::Kind::SerialWrite, {handle, count});
    if (!is_open(handle, HandleKind::Serial)) return finish(std::move(e), LG_BAD_HANDLE);
    if (count <= 0 || !txBuf) return finish(std::move(e), LG_BAD_SERIAL_PARAM);
    e.bytes.assign(txBuf, txBuf + count);
    return finish(std::move(e), LG_OKAY);
}

void lguSleep(double sleepSecs)
{
    auto held = epd_sim::detail::hold_header();
    ensure_configured();
    Event e;
    e.kind = Event::Kind::Sleep;
    e.reals = {sleepSecs};
    record(std::move(e));
    // A real sleep lets the other threads' calls go on meanwhile.
    epd_sim::detail::clock_sleep(sleepSecs, held);
}

uint64_t lguTimestamp(void)
{
    const auto held = epd_sim::detail::hold_header();
    ensure_configured();
    return static_cast<uint64_t>(epd_sim::detail::wall_clock_ns());
}

double lguTime(void)
{
    const auto held = epd_sim::detail::hold_header();
    ensure_configured();
    return static_cast<double>(epd_sim::detail::wall_clock_ns()) / 1e9;
}

const char *lguErrorText(int error)
{
    switch (error) {
    case LG_OKAY: return "No error";
    case LG_INIT_FAILED: return "initialisation failed";
    case LG_BAD_HANDLE: return "unknown handle";
    case LG_NOT_PERMITTED: return "GPIO operation not permitted";
    case LG_GPIO_IN_USE: return "GPIO already in use";
    case LG_I2C_OPEN_FAILED: return "can not open I2C device";
    case LG_BAD_I2C_BUS: return "bad I2C bus";
    case LG_BAD_SERIAL_PARAM: return "bad serial parameter";
    case LG_SERIAL_READ_NO_DATA: return "ser read no data available";
    case LG_BAD_PWM_FREQ: return "bad PWM frequency";
    case LG_BAD_PWM_DUTY: return "bad PWM dutycycle";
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
    case LG_BAD_CONFIG_FILE: return "bad configuration file";
    case LG_BAD_CONFIG_VALUE: return "bad configuration value";
    case LG_NO_PERMISSIONS: return "no permission to perform action";
    case LG_GPIO_NOT_AN_OUTPUT: return "GPIO not set as an output";
    default: return "unknown error";
    }
}

}  // extern "C"
