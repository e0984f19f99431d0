// The panel's controller as the SPI bytes and the reset line see it: command decoding, the
// RAM address counters and windows, refreshes, deep sleep, and the protocol checker that
// says when the host breaks the controller's rules.
#include "sim_internal.h"
#include "variants.h"

#include <cstring>

#include "../driver/epd_commands.h"  // the controller's vocabulary, shared with the driver

namespace epdsim {
namespace detail {
namespace {

constexpr int kAnyCount = -1;

constexpr int64_t kNsPerMs = 1000000;
// The waits the driver keeps around a reset pulse and before waking from deep sleep.
constexpr int64_t kResetLowNs = 10 * kNsPerMs;
constexpr int64_t kAfterResetNs = 10 * kNsPerMs;
constexpr int64_t kDeepSleepSettleNs = 100 * kNsPerMs;

std::string ms_text(int64_t ns) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", static_cast<double>(ns) / kNsPerMs);
    return text;
}

bool lifelike() { return state().config.timing == Timing::Lifelike; }

void set_busy_for(double milliseconds) {
    state().ctl.busy_until_ns = clock_ns() + static_cast<int64_t>(milliseconds * kNsPerMs);
}

// How long an activation keeps busy high, by the update option it runs.
double activation_ms(uint8_t option) {
    if (!lifelike()) return 3;
    if (!(option & kUpdateStepDisplay)) return 100;  // loads temperature or waveform only
    if (option & kUpdateStepPartialMode) return 600;  // partial
    // Fast: the waveform loaded at set-up, for the temperature the host wrote.
    if (!(option & (kUpdateStepLoadTemperature | kUpdateStepLoadWaveform))) return 2000;
    return 15000;                                      // full three-colour refresh
}

void registers_to_defaults(Controller &c) {
    c.entry_mode = kXIncrementYIncrement;
    c.x_start = 0;
    c.x_end = kRamBytesPerRow - 1;
    c.y_start = 0;
    c.y_end = kRamRows - 1;
    c.x = 0;
    c.y = 0;
    c.update_option = 0;  // none chosen
    note_update_control(0x00);
}

uint8_t reverse_bits(uint8_t b) {
    b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    b = static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
    return b;
}

// The X counter is six bits wide and the Y counter nine, so a counter that leaves its window
// the wrong way round comes back to it through the register's wrap.
int wrap_x(int x) { return x & 0x3F; }
int wrap_y(int y) { return y & 0x1FF; }

void step_counters(Controller &c) {
    const int xd = (c.entry_mode & kEntryXIncrements) ? 1 : -1;
    const int yd = (c.entry_mode & kEntryYIncrements) ? 1 : -1;
    if (c.entry_mode & kEntryYFirst) {
        if (c.y == c.y_end) {
            c.y = c.y_start;
            c.x = (c.x == c.x_end) ? c.x_start : wrap_x(c.x + xd);
        } else {
            c.y = wrap_y(c.y + yd);
        }
    } else {
        if (c.x == c.x_end) {
            c.x = c.x_start;
            c.y = (c.y == c.y_end) ? c.y_start : wrap_y(c.y + yd);
        } else {
            c.x = wrap_x(c.x + xd);
        }
    }
}

// The name a finding or the trace gives a command byte: "write RAM black/white (0x24)".
std::string command_label(int code);
// The name the trace gives an update option: "full refresh (0xF7)".
std::string update_label(uint8_t option);

void ram_write(Controller &c, uint8_t (*plane)[kRamBytesPerRow], uint8_t byte) {
    if (c.x < kRamBytesPerRow && c.y < kRamRows) {
        // With X decrementing the bits run from the high column down.
        plane[c.y][c.x] = (c.entry_mode & kEntryXIncrements) ? byte : reverse_bits(byte);
    } else if (!c.told_outside) {
        c.told_outside = true;
        note_finding(command_label(c.command) + " wrote at X byte " + std::to_string(c.x) +
                     ", row " + std::to_string(c.y) + ", outside RAM (bytes 0-21, rows 0-295)");
    }
    step_counters(c);
}

void redraw(Controller &c, uint8_t option) {
    const bool partial = option & kUpdateStepPartialMode;
    for (int row = 0; row < kPanelRows; ++row) {
        for (int column = 0; column < kPanelColumns; ++column) {
            Colour &pixel = c.shown[row][column];
            pixel = redrawn_pixel(pixel, column, row, partial);
        }
    }
    ++c.redraws;
    if (state().trace) {
        trace_line("# redraw " + std::to_string(c.redraws) + ": " + update_label(option));
    }
    frame_written_hook();
}

void check_x(const char *what, int value) {
    if (value >= kRamBytesPerRow) {
        note_finding(std::string(what) + " " + std::to_string(value) +
                     " outside RAM (X bytes 0-21)");
    }
}

void check_y(const char *what, int value) {
    if (value >= kRamRows) {
        note_finding(std::string(what) + " " + std::to_string(value) + " outside RAM (rows 0-295)");
    }
}

int row_number(const uint8_t *low_high) { return low_high[0] | low_high[1] << 8; }

// What the commands do. A fixed-length command takes effect when its last data byte
// arrives; software reset and master activation when their command byte does; RAM writes
// byte by byte.

void enter_deep_sleep(Controller &c, const uint8_t *p) {
    if (p[0] & kDeepSleepModeBits) {
        c.asleep = true;
        c.told_asleep = false;
        c.asleep_since_ns = clock_ns();
    }
}

void set_entry_mode(Controller &c, const uint8_t *p) { c.entry_mode = p[0] & kEntryModeBits; }

void set_update_control_1(Controller &, const uint8_t *p) { note_update_control(p[1]); }

void set_update_option(Controller &c, const uint8_t *p) { c.update_option = p[0]; }

void set_x_window(Controller &c, const uint8_t *p) {
    check_x("X window start", p[0]);
    check_x("X window end", p[1]);
    c.x_start = wrap_x(p[0]);
    c.x_end = wrap_x(p[1]);
}

void set_y_window(Controller &c, const uint8_t *p) {
    const int start = row_number(p), end = row_number(p + 2);
    check_y("Y window start", start);
    check_y("Y window end", end);
    c.y_start = wrap_y(start);
    c.y_end = wrap_y(end);
}

void set_x_counter(Controller &c, const uint8_t *p) {
    check_x("X counter", p[0]);
    c.x = wrap_x(p[0]);
}

void set_y_counter(Controller &c, const uint8_t *p) {
    const int y = row_number(p);
    check_y("Y counter", y);
    c.y = wrap_y(y);
}

void software_reset(Controller &c) {
    registers_to_defaults(c);
    set_busy_for(lifelike() ? 10 : 1);
}

void master_activation(Controller &c) {
    const uint8_t option = c.update_option;
    if (option & kUpdateStepDisplay) redraw(c, option);
    // Busy counts from when the redraw is done, so the host always sees it high.
    set_busy_for(activation_ms(option));
}

void write_black_white(Controller &c, uint8_t byte) { ram_write(c, c.ram24, byte); }

void write_red(Controller &c, uint8_t byte) { ram_write(c, c.ram26, byte); }

struct Command {
    uint8_t code;
    const char *name;
    int data_bytes;  // kAnyCount: as many as the host sends
    void (*on_command)(Controller &c);
    void (*on_all_data)(Controller &c, const uint8_t *data);
    void (*on_each_byte)(Controller &c, uint8_t byte);
};

// The controller's commands, for the decoder, the checker and the trace. Those with no
// action shape the waveform only, which the emulator does not model.
const Command kCommands[] = {
    {kDriverOutputControl, "driver output control", 3, nullptr, nullptr, nullptr},
    {kDeepSleepMode, "deep sleep mode", 1, nullptr, enter_deep_sleep, nullptr},
    {kDataEntryMode, "data entry mode", 1, nullptr, set_entry_mode, nullptr},
    {kSoftwareReset, "software reset", 0, software_reset, nullptr, nullptr},
    {kTemperatureSensor, "temperature sensor", 1, nullptr, nullptr, nullptr},
    {kTemperatureRegister, "temperature register", 2, nullptr, nullptr, nullptr},
    {kMasterActivation, "master activation", 0, master_activation, nullptr, nullptr},
    {kDisplayUpdateControl1, "display update control 1", 2, nullptr, set_update_control_1,
     nullptr},
    {kDisplayUpdateControl2, "display update control 2", 1, nullptr, set_update_option, nullptr},
    {kWriteRamBlackWhite, "write RAM black/white", kAnyCount, nullptr, nullptr, write_black_white},
    {kWriteRamRed, "write RAM red", kAnyCount, nullptr, nullptr, write_red},
    {kBorderWaveform, "border waveform", 1, nullptr, nullptr, nullptr},
    {kRamXWindow, "RAM X window", 2, nullptr, set_x_window, nullptr},
    {kRamYWindow, "RAM Y window", 4, nullptr, set_y_window, nullptr},
    {kRamXCounter, "RAM X counter", 1, nullptr, set_x_counter, nullptr},
    {kRamYCounter, "RAM Y counter", 2, nullptr, set_y_counter, nullptr},
};

// The entry for a command byte; null for a byte the controller does not know.
const Command *find_command(int code) {
    for (const Command &command : kCommands) {
        if (command.code == code) return &command;
    }
    return nullptr;
}

std::string command_label(int code) {
    const Command *command = find_command(code);
    if (!command) return "unknown command " + hex_byte(static_cast<unsigned>(code));
    return std::string(command->name) + " (" + hex_byte(command->code) + ")";
}

// The update sequences hosts run, for the trace.
struct UpdateOption {
    uint8_t option;
    const char *name;
};
const UpdateOption kUpdateOptions[] = {
    {kUpdateFull, "full refresh"},
    {kUpdateFast, "fast refresh"},
    {kUpdateBaseMap, "base-map refresh"},
    {kUpdatePartial, "partial refresh"},
    {kLoadTemperatureAndWaveform, "load temperature and waveform"},
    {kLoadWaveform, "load waveform"},
};

std::string update_label(uint8_t option) {
    for (const UpdateOption &known : kUpdateOptions) {
        if (known.option == option) return std::string(known.name) + " (" + hex_byte(option) + ")";
    }
    return "update option " + hex_byte(option);
}

void end_command(Controller &c) {
    if (c.command >= 0 && c.known && c.needed > 0 && c.received < c.needed) {
        note_finding(command_label(c.command) + " got " + std::to_string(c.received) +
                     " data bytes, needs " + std::to_string(c.needed));
    }
    c.command = -1;
}

void on_command(Controller &c, uint8_t code, bool busy) {
    end_command(c);
    const Command *command = find_command(code);
    if (command && state().trace) trace_line("# command: " + command_label(code));
    if (busy) note_finding(command_label(code) + " while busy");
    c.command = code;
    c.known = command != nullptr;
    c.needed = command ? command->data_bytes : 0;
    c.received = 0;
    c.told_extra = c.told_busy_data = c.told_outside = false;
    if (!command) {
        note_finding(command_label(code));
        return;
    }
    if (command->on_command) command->on_command(c);
}

void on_data(Controller &c, uint8_t byte, bool busy) {
    if (c.command < 0) {
        note_finding("data byte " + hex_byte(byte) + " with no command");
        return;
    }
    if (busy && !c.told_busy_data) {
        c.told_busy_data = true;
        note_finding("data byte " + hex_byte(byte) + " for " + command_label(c.command) +
                     " while busy");
    }
    if (!c.known) return;  // how many bytes it takes is unknown; the command was flagged
    const Command *command = find_command(c.command);
    if (c.needed == kAnyCount) {
        ++c.received;
        command->on_each_byte(c, byte);
        return;
    }
    if (c.received >= c.needed) {
        ++c.received;
        if (!c.told_extra) {
            c.told_extra = true;
            note_finding(command_label(c.command) + " got " + std::to_string(c.received) +
                         " data bytes, needs " + std::to_string(c.needed));
        }
        return;
    }
    c.params[c.received++] = byte;
    if (c.received == c.needed && command->on_all_data) command->on_all_data(c, c.params);
}

}  // namespace

std::string hex_byte(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFFu);
    return text;
}

void power_on(Controller &c) {
    std::memset(c.ram24, 0xFF, sizeof c.ram24);
    std::memset(c.ram26, 0x00, sizeof c.ram26);
    registers_to_defaults(c);
    c.command = -1;
    c.needed = 0;
    c.received = 0;
    std::memset(c.params, 0, sizeof c.params);
    c.known = true;
    c.told_extra = c.told_busy_data = c.told_outside = false;
    c.asleep = false;
    c.told_asleep = false;
    c.told_reset = false;
    c.busy_until_ns = 0;
    c.reset_low_since_ns = 0;
    c.reset_released_ns = -1;
    c.told_early_after_reset = false;
    c.asleep_since_ns = 0;
    for (auto &row : c.shown) {
        for (Colour &pixel : row) pixel = Colour::White;
    }
    c.redraws = 0;
}

// Busy is high while the controller works and all through deep sleep; a controller held in
// reset drives it low.
bool controller_busy() {
    const Controller &c = state().ctl;
    if (controller_in_reset()) return false;
    return c.asleep || clock_ns() < c.busy_until_ns;
}

bool controller_in_reset() { return state().reset_level == 0; }

void controller_byte(uint8_t byte, int dc) {
    Controller &c = state().ctl;
    // Named only when a finding needs it: this runs for every byte on the bus.
    auto what = [&] { return dc ? "data byte " + hex_byte(byte) : command_label(byte); };
    if (controller_in_reset()) {
        if (!c.told_reset) {
            c.told_reset = true;
            note_finding(what() + " while the reset line holds the controller in reset");
        }
        return;
    }
    if (c.asleep) {
        if (!c.told_asleep) {
            c.told_asleep = true;
            note_finding(what() + " in deep sleep (ignored until a hardware reset)");
        }
        return;
    }
    const int64_t since_reset = clock_ns() - c.reset_released_ns;
    if (c.reset_released_ns >= 0 && since_reset < kAfterResetNs && !c.told_early_after_reset) {
        c.told_early_after_reset = true;
        note_finding(what() + " " + ms_text(since_reset) + " after the reset ended, sooner than " +
                     ms_text(kAfterResetNs));
    }
    const bool busy = controller_busy();
    if (dc) {
        on_data(c, byte, busy);
    } else {
        on_command(c, byte, busy);
    }
}

void reset_line_level(int level) {
    State &s = state();
    const int old = s.reset_level;
    s.reset_level = level ? 1 : 0;
    Controller &c = s.ctl;
    const int64_t now = clock_ns();
    if (old && !s.reset_level) {
        if (c.asleep && now - c.asleep_since_ns < kDeepSleepSettleNs) {
            note_finding("reset " + ms_text(now - c.asleep_since_ns) +
                         " after deep sleep began, sooner than " + ms_text(kDeepSleepSettleNs));
        }
        c.told_reset = false;
        c.reset_low_since_ns = now;
        c.busy_until_ns = 0;  // a controller in reset drives busy low
    } else if (!old && s.reset_level) {
        if (now - c.reset_low_since_ns < kResetLowNs) {
            note_finding("reset held low for " + ms_text(now - c.reset_low_since_ns) +
                         ", less than " + ms_text(kResetLowNs));
        }
        c.reset_released_ns = now;
        c.told_early_after_reset = false;
        // Hardware reset: wakes from deep sleep, drops any half-sent command, keeps the
        // registers (unless the reset-clears variant is on) and RAM.
        if (reset_clears_registers()) registers_to_defaults(c);
        c.asleep = false;
        c.command = -1;
        set_busy_for(2);
    }
}

}  // namespace detail

bool ram_bit(int ram, int column, int row) {
    if (column < 0 || column >= kRamBytesPerRow * 8 || row < 0 || row >= kRamRows) return false;
    return (ram_byte(ram, column / 8, row) >> (7 - column % 8)) & 1;
}

uint8_t ram_byte(int ram, int xbyte, int row) {
    if (xbyte < 0 || xbyte >= kRamBytesPerRow || row < 0 || row >= kRamRows) return 0;
    const detail::Controller &c = detail::state().ctl;
    if (ram == kWriteRamBlackWhite) return c.ram24[row][xbyte];
    if (ram == kWriteRamRed) return c.ram26[row][xbyte];
    return 0;
}

bool asleep() { return detail::state().ctl.asleep; }
bool busy() { return detail::controller_busy(); }
bool in_reset() { return detail::controller_in_reset(); }
int redraw_count() { return detail::state().ctl.redraws; }

Colour shown(int column, int row) {
    if (column < 0 || column >= kPanelColumns || row < 0 || row >= kPanelRows) return Colour::White;
    return detail::state().ctl.shown[row][column];
}

Colour landscape(int x, int y) { return shown(kPanelColumns - 1 - y, x); }

std::vector<std::string> landscape_ascii() {
    std::vector<std::string> lines;
    for (int y = 0; y < kPanelColumns; ++y) {
        std::string line(kPanelRows, '.');
        for (int x = 0; x < kPanelRows; ++x) {
            const Colour colour = landscape(x, y);
            if (colour == Colour::Black) line[x] = '#';
            if (colour == Colour::Red) line[x] = 'r';
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace epdsim
