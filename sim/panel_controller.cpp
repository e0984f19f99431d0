// The panel's controller as the SPI bytes and the reset line see it: command decoding, the
// RAM address counters and windows, refreshes, deep sleep, and the protocol checker that
// says when the host breaks the controller's rules.
#include "panel_controller.h"

#include "variants.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace epd_sim {
namespace {

constexpr int64_t kNsPerMs = 1000000;
// The waits the driver keeps around a reset pulse and before waking from deep sleep.
constexpr int64_t kResetLowNs = 10 * kNsPerMs;
constexpr int64_t kAfterResetNs = 10 * kNsPerMs;
constexpr int64_t kDeepSleepSettleNs = 100 * kNsPerMs;

std::string ms_text(int64_t ns)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", static_cast<double>(ns) / kNsPerMs);
    return text;
}

std::string hex_text(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFFu);
    return text;
}

uint8_t reverse_bits(uint8_t b)
{
    b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    b = static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
    return b;
}

// The X counter is six bits wide and the Y counter nine, so a counter that leaves its window
// the wrong way round comes back to it through the register's wrap.
int wrap_x(int x) { return x & 0x3F; }
int wrap_y(int y) { return y & 0x1FF; }

int row_number(const uint8_t *low_high) { return low_high[0] | low_high[1] << 8; }

}  // namespace

// What the commands do. A fixed-length command takes effect when its last data byte
// arrives; software reset and master activation when their command byte does; RAM writes
// byte by byte.
struct CommandActions {
    static void enter_deep_sleep(PanelController &c, const uint8_t *p)
    {
        if (enters_deep_sleep(p[0])) {
            c.asleep_ = true;
            c.told_asleep_ = false;
            c.asleep_since_ns_ = c.now_ns_;
        }
    }

    static void set_entry_mode(PanelController &c, const uint8_t *p)
    {
        c.entry_mode_ = entry_mode(p[0]);
    }

    static void set_update_control_1(PanelController &c, const uint8_t *p)
    {
        c.update_control_2nd_ = p[1];
    }

    static void set_update_option(PanelController &c, const uint8_t *p)
    {
        c.update_option_ = p[0];
    }

    static void set_x_window(PanelController &c, const uint8_t *p)
    {
        c.check_x("X window start", p[0]);
        c.check_x("X window end", p[1]);
        c.x_start_ = wrap_x(p[0]);
        c.x_end_ = wrap_x(p[1]);
    }

    static void set_y_window(PanelController &c, const uint8_t *p)
    {
        const int start = row_number(p), end = row_number(p + 2);
        c.check_y("Y window start", start);
        c.check_y("Y window end", end);
        c.y_start_ = wrap_y(start);
        c.y_end_ = wrap_y(end);
    }

    static void set_x_counter(PanelController &c, const uint8_t *p)
    {
        c.check_x("X counter", p[0]);
        c.x_ = wrap_x(p[0]);
    }

    static void set_y_counter(PanelController &c, const uint8_t *p)
    {
        const int y = row_number(p);
        c.check_y("Y counter", y);
        c.y_ = wrap_y(y);
    }

    static void software_reset(PanelController &c)
    {
        c.registers_to_defaults();
        c.set_busy_for(c.lifelike() ? 10 : 1);
    }

    static void master_activation(PanelController &c)
    {
        const uint8_t option = c.update_option_;
        if (update_steps(option).display) c.redraw(option);
        // Busy counts from when the redraw is done, so the host always sees it high.
        c.set_busy_for(c.activation_ms(option));
    }

    static void write_black_white(PanelController &c, uint8_t byte) { c.ram_write(c.ram24_, byte); }

    static void write_red(PanelController &c, uint8_t byte) { c.ram_write(c.ram26_, byte); }
};

struct PanelController::Command {
    ControllerCommand about;
    void (*on_command)(PanelController &c);
    void (*on_all_data)(PanelController &c, const uint8_t *data);
    void (*on_each_byte)(PanelController &c, uint8_t byte);
};

namespace {

using Command = PanelController::Command;
using A = CommandActions;

// The controller's commands, for the decoder, the checker and the trace. Those with no
// action choose what the emulator does not model: waveforms, temperature, gate scan, border.
const Command kCommands[] = {
    {{kCmdDriverOutputControl, "driver output control", 3,
      "gate lines in use and their scan order (the glass's 250 rows are fixed here)"},
     nullptr,
     nullptr,
     nullptr},
    {{kCmdDeepSleepMode, "deep sleep mode", 1,
      "with a mode bit set, SPI is ignored and busy stays high until a hardware reset"},
     nullptr,
     A::enter_deep_sleep,
     nullptr},
    {{kCmdDataEntryMode, "data entry mode", 1,
      "the way the address counters step after each RAM byte"},
     nullptr,
     A::set_entry_mode,
     nullptr},
    {{kCmdSoftwareReset, "software reset", 0,
      "registers to their defaults, RAM kept; busy for a moment"},
     A::software_reset,
     nullptr,
     nullptr},
    {{kCmdTemperatureSensor, "temperature sensor", 1,
      "the sensor a temperature load reads"},
     nullptr,
     nullptr,
     nullptr},
    {{kCmdTemperatureRegister, "temperature register", 2,
      "the temperature a waveform load picks its waveform for"},
     nullptr,
     nullptr,
     nullptr},
    {{kCmdMasterActivation, "master activation", 0,
      "runs the steps display update control 2 chose; busy until they are done"},
     A::master_activation,
     nullptr,
     nullptr},
    {{kCmdDisplayUpdateControl1, "display update control 1", 2,
      "how a refresh reads each RAM, and the source line RAM column 0 drives"},
     nullptr,
     A::set_update_control_1,
     nullptr},
    {{kCmdDisplayUpdateControl2, "display update control 2", 1,
      "the steps master activation runs"},
     nullptr,
     A::set_update_option,
     nullptr},
    {{kCmdWriteRamBlackWhite, "write RAM black/white", kAnyDataBytes,
      "bytes into the black/white RAM from the counters on: 1 white, 0 black"},
     nullptr,
     nullptr,
     A::write_black_white},
    {{kCmdWriteRamRed, "write RAM red", kAnyDataBytes,
      "bytes into the red RAM from the counters on: 1 red"},
     nullptr,
     nullptr,
     A::write_red},
    {{kCmdBorderWaveform, "border waveform", 1,
      "what drives the border around the glass"},
     nullptr,
     nullptr,
     nullptr},
    {{kCmdRamXWindow, "RAM X window", 2,
      "the X counter's window: start byte, end byte"},
     nullptr,
     A::set_x_window,
     nullptr},
    {{kCmdRamYWindow, "RAM Y window", 4,
      "the Y counter's window: start row low, high, end row low, high"},
     nullptr,
     A::set_y_window,
     nullptr},
    {{kCmdRamXCounter, "RAM X counter", 1, "the X address counter, in bytes"},
     nullptr,
     A::set_x_counter,
     nullptr},
    {{kCmdRamYCounter, "RAM Y counter", 2, "the Y address counter, in rows: low, high"},
     nullptr,
     A::set_y_counter,
     nullptr},
};

// The entry for a command byte; null for a byte the controller does not know.
const Command *find_command(int code)
{
    for (const Command &command : kCommands) {
        if (command.about.code == code) return &command;
    }
    return nullptr;
}

// The name a finding or the trace gives a command byte: "write RAM black/white (0x24)".
std::string command_label(int code)
{
    const Command *command = find_command(code);
    if (!command) return "unknown command " + hex_text(static_cast<unsigned>(code));
    return std::string(command->about.name) + " (" + hex_text(command->about.code) + ")";
}

// The name the trace gives an update option: "full refresh (0xF7)".
std::string update_label(uint8_t option)
{
    if (const char *name = update_sequence_name(option)) {
        return std::string(name) + " (" + hex_text(option) + ")";
    }
    return "update option " + hex_text(option);
}

}  // namespace

const ControllerCommand *controller_command(uint8_t code)
{
    const Command *command = find_command(code);
    return command ? &command->about : nullptr;
}

PanelController::PanelController(const Settings &settings, Hooks hooks)
    : settings_(settings), hooks_(std::move(hooks))
{
    power_on();
}

void PanelController::power_on()
{
    std::memset(ram24_, 0xFF, sizeof ram24_);
    std::memset(ram26_, 0x00, sizeof ram26_);
    registers_to_defaults();
    command_ = -1;
    entry_ = nullptr;
    received_ = 0;
    std::memset(params_, 0, sizeof params_);
    told_extra_ = told_busy_data_ = told_outside_ = false;
    reset_level_ = 1;
    asleep_ = false;
    told_asleep_ = false;
    told_reset_ = false;
    busy_until_ns_ = 0;
    reset_low_since_ns_ = 0;
    reset_released_ns_ = -1;
    told_early_after_reset_ = false;
    asleep_since_ns_ = 0;
    for (auto &row : shown_) {
        for (Colour &pixel : row) pixel = Colour::White;
    }
    redraws_ = 0;
}

void PanelController::registers_to_defaults()
{
    entry_mode_ = entry_mode(kEntryModeAfterReset);
    x_start_ = 0;
    x_end_ = kRamBytesPerRow - 1;
    y_start_ = 0;
    y_end_ = kRamRows - 1;
    x_ = 0;
    y_ = 0;
    update_option_ = 0;  // none chosen
    update_control_2nd_ = 0x00;
}

void PanelController::finding(const std::string &text) const
{
    if (hooks_.finding) hooks_.finding(text);
}

void PanelController::trace(const std::string &line) const
{
    if (hooks_.trace) hooks_.trace(line);
}

void PanelController::set_busy_for(double milliseconds)
{
    busy_until_ns_ = now_ns_ + static_cast<int64_t>(milliseconds * kNsPerMs);
}

// How long an activation keeps busy high, by the update option it runs.
double PanelController::activation_ms(uint8_t option) const
{
    if (!lifelike()) return 3;
    const UpdateSteps steps = update_steps(option);
    if (!steps.display) return 100;      // loads temperature or waveform only
    if (steps.partial_mode) return 600;  // partial
    // Fast: the waveform loaded at set-up, for the temperature the host wrote.
    if (!steps.load_temperature && !steps.load_waveform) return 2000;
    return 15000;  // full three-colour refresh
}

void PanelController::step_counters()
{
    const int xd = entry_mode_.x_up ? 1 : -1;
    const int yd = entry_mode_.y_up ? 1 : -1;
    if (entry_mode_.y_first) {
        if (y_ == y_end_) {
            y_ = y_start_;
            x_ = (x_ == x_end_) ? x_start_ : wrap_x(x_ + xd);
        } else {
            y_ = wrap_y(y_ + yd);
        }
    } else {
        if (x_ == x_end_) {
            x_ = x_start_;
            y_ = (y_ == y_end_) ? y_start_ : wrap_y(y_ + yd);
        } else {
            x_ = wrap_x(x_ + xd);
        }
    }
}

void PanelController::ram_write(uint8_t (*plane)[kRamBytesPerRow], uint8_t value)
{
    if (x_ < kRamBytesPerRow && y_ < kRamRows) {
        // With X decrementing the bits run from the high column down.
        plane[y_][x_] = entry_mode_.x_up ? value : reverse_bits(value);
    } else if (!told_outside_) {
        told_outside_ = true;
        finding(command_label(command_) + " wrote at X byte " + std::to_string(x_) + ", row " +
                std::to_string(y_) + ", outside RAM (bytes 0-21, rows 0-295)");
    }
    step_counters();
}

void PanelController::redraw(uint8_t option)
{
    redraw_glass(*this, shown_, update_steps(option).partial_mode);
    ++redraws_;
    if (hooks_.trace) trace("# redraw " + std::to_string(redraws_) + ": " + update_label(option));
    if (hooks_.redrawn) now_ns_ = hooks_.redrawn(*this, now_ns_);
    ram_writes_.clear();
}

void PanelController::check_x(const char *what, int value)
{
    if (value >= kRamBytesPerRow) {
        finding(std::string(what) + " " + std::to_string(value) + " outside RAM (X bytes 0-21)");
    }
}

void PanelController::check_y(const char *what, int value)
{
    if (value >= kRamRows) {
        finding(std::string(what) + " " + std::to_string(value) + " outside RAM (rows 0-295)");
    }
}

void PanelController::end_command()
{
    if (entry_ && entry_->about.data_bytes > 0 && received_ < entry_->about.data_bytes) {
        finding(command_label(command_) + " got " + std::to_string(received_) +
                " data bytes, needs " + std::to_string(entry_->about.data_bytes));
    }
    command_ = -1;
    entry_ = nullptr;
}

void PanelController::on_command(uint8_t code, bool busy)
{
    end_command();
    const Command *command = find_command(code);
    if (command && hooks_.trace) trace("# command: " + command_label(code));
    if (busy) finding(command_label(code) + " while busy");
    command_ = code;
    entry_ = command;
    received_ = 0;
    told_extra_ = told_busy_data_ = told_outside_ = false;
    if (!command) {
        finding(command_label(code));
        return;
    }
    if (command->on_command) command->on_command(*this);
}

void PanelController::on_data(uint8_t value, bool busy)
{
    if (command_ < 0) {
        finding("data byte " + hex_text(value) + " with no command");
        return;
    }
    if (busy && !told_busy_data_) {
        told_busy_data_ = true;
        finding("data byte " + hex_text(value) + " for " + command_label(command_) +
                " while busy");
    }
    if (!entry_) return;  // how many bytes it takes is unknown; the command was flagged
    const int needed = entry_->about.data_bytes;
    if (needed == kAnyDataBytes) {
        if (received_++ == 0) ram_writes_.begin({uint8_t(command_), x_start_, x_end_, y_start_, y_end_, 0});
        ram_writes_.byte();
        entry_->on_each_byte(*this, value);
        return;
    }
    if (received_ >= needed) {
        ++received_;
        if (!told_extra_) {
            told_extra_ = true;
            finding(command_label(command_) + " got " + std::to_string(received_) +
                    " data bytes, needs " + std::to_string(needed));
        }
        return;
    }
    params_[received_++] = value;
    if (received_ == needed && entry_->on_all_data) entry_->on_all_data(*this, params_);
}

// Busy is high while the controller works and all through deep sleep; a controller held in
// reset drives it low.
bool PanelController::busy(int64_t now_ns) const
{
    if (in_reset()) return false;
    return asleep_ || now_ns < busy_until_ns_;
}

void PanelController::byte(uint8_t value, bool data, int64_t now_ns)
{
    now_ns_ = now_ns;
    // Named only when a finding needs it: this runs for every byte on the bus.
    auto what = [&] { return data ? "data byte " + hex_text(value) : command_label(value); };
    if (in_reset()) {
        if (!told_reset_) {
            told_reset_ = true;
            finding(what() + " while the reset line holds the controller in reset");
        }
        return;
    }
    if (asleep_) {
        if (!told_asleep_) {
            told_asleep_ = true;
            finding(what() + " in deep sleep (ignored until a hardware reset)");
        }
        return;
    }
    const int64_t since_reset = now_ns - reset_released_ns_;
    if (reset_released_ns_ >= 0 && since_reset < kAfterResetNs && !told_early_after_reset_) {
        told_early_after_reset_ = true;
        finding(what() + " " + ms_text(since_reset) + " after the reset ended, sooner than " +
                ms_text(kAfterResetNs));
    }
    const bool is_busy = busy(now_ns);
    if (data) {
        on_data(value, is_busy);
    } else {
        on_command(value, is_busy);
    }
}

void PanelController::reset_level(int level, int64_t now_ns)
{
    now_ns_ = now_ns;
    const int old = reset_level_;
    reset_level_ = level ? 1 : 0;
    if (old && !reset_level_) {
        if (asleep_ && now_ns - asleep_since_ns_ < kDeepSleepSettleNs) {
            finding("reset " + ms_text(now_ns - asleep_since_ns_) +
                    " after deep sleep began, sooner than " + ms_text(kDeepSleepSettleNs));
        }
        told_reset_ = false;
        reset_low_since_ns_ = now_ns;
        busy_until_ns_ = 0;  // a controller in reset drives busy low
    } else if (!old && reset_level_) {
        if (now_ns - reset_low_since_ns_ < kResetLowNs) {
            finding("reset held low for " + ms_text(now_ns - reset_low_since_ns_) +
                    ", less than " + ms_text(kResetLowNs));
        }
        reset_released_ns_ = now_ns;
        told_early_after_reset_ = false;
        // Hardware reset: wakes from deep sleep, drops any half-sent command, keeps the
        // registers (unless the reset-clears variant is on) and RAM.
        if (reset_clears_registers(settings_.variants)) registers_to_defaults();
        asleep_ = false;
        command_ = -1;
        entry_ = nullptr;
        set_busy_for(2);
    }
}

}  // namespace epd_sim
