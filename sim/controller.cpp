// The panel's controller as the SPI bytes and the reset line see it: command decoding, the
// RAM address counters and windows, refreshes, deep sleep, and the protocol checker that
// says when the host breaks the controller's rules.
#include "sim_internal.h"
#include "variants.h"

#include <cstring>

namespace epdsim {
namespace detail {
namespace {

constexpr int kAnyCount = -1;
constexpr int kUnknown = -2;

// Data bytes each command takes.
int data_count(uint8_t command) {
    switch (command) {
    case 0x01: return 3;  // gate lines and scan option
    case 0x10: return 1;  // deep sleep
    case 0x11: return 1;  // data entry mode
    case 0x12: return 0;  // software reset
    case 0x18: return 1;  // temperature sensor
    case 0x1A: return 2;  // temperature register
    case 0x20: return 0;  // master activation
    case 0x21: return 2;  // display update control 1
    case 0x22: return 1;  // display update control 2
    case 0x24: return kAnyCount;
    case 0x26: return kAnyCount;
    case 0x3C: return 1;  // border waveform
    case 0x44: return 2;  // X window
    case 0x45: return 4;  // Y window
    case 0x4E: return 1;  // X counter
    case 0x4F: return 2;  // Y counter
    default: return kUnknown;
    }
}

std::chrono::microseconds ms(double milliseconds) {
    return std::chrono::microseconds(static_cast<long long>(milliseconds * 1000.0));
}

bool lifelike() { return state().config.timing == Timing::Lifelike; }

void set_busy_for(double milliseconds) {
    state().ctl.busy_until = Clock::now() + ms(milliseconds);
}

// How long an activation keeps busy high, by the update option it runs.
double activation_ms(uint8_t option) {
    if (!lifelike()) return 3;
    if (!(option & 0x04)) return 100;  // loads temperature or waveform only (0xB1, 0x91)
    if (option & 0x08) return 600;     // partial (0xFF)
    if (!(option & 0x30)) return 2000; // fast, with the temperature written by 0x1A (0xC7)
    return 15000;                      // full three-colour refresh (0xF7, 0xF4)
}

void registers_to_defaults(Controller &c) {
    c.entry_mode = 0x03;
    c.x_start = 0;
    c.x_end = kRamBytesPerRow - 1;
    c.y_start = 0;
    c.y_end = kRamRows - 1;
    c.x = 0;
    c.y = 0;
    c.update_option = 0x00;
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
    const int xd = (c.entry_mode & 0x01) ? 1 : -1;
    const int yd = (c.entry_mode & 0x02) ? 1 : -1;
    if (c.entry_mode & 0x04) {  // Y first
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

void ram_write(Controller &c, uint8_t byte) {
    uint8_t(*plane)[kRamBytesPerRow] = (c.command == 0x24) ? c.ram24 : c.ram26;
    if (c.x < kRamBytesPerRow && c.y < kRamRows) {
        // With X decrementing the bits run from the high column down.
        plane[c.y][c.x] = (c.entry_mode & 0x01) ? byte : reverse_bits(byte);
    } else if (!c.told_outside) {
        c.told_outside = true;
        note_finding("command " + hex_byte(c.command) + " wrote at X byte " + std::to_string(c.x) +
                     ", row " + std::to_string(c.y) + ", outside RAM (bytes 0-21, rows 0-295)");
    }
    step_counters(c);
}

void redraw(Controller &c, uint8_t option) {
    const bool partial = option & 0x08;
    for (int row = 0; row < kPanelRows; ++row) {
        for (int column = 0; column < kPanelColumns; ++column) {
            Colour &pixel = c.shown[row][column];
            pixel = redrawn_pixel(pixel, column, row, partial);
        }
    }
    ++c.redraws;
    trace_line("# redraw " + std::to_string(c.redraws) + " (option " + hex_byte(option) + ")");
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

// A fixed-length command takes effect when its last data byte arrives.
void apply(Controller &c) {
    const uint8_t *p = c.params;
    switch (c.command) {
    case 0x10:
        if (p[0] & 0x03) {
            c.asleep = true;
            c.told_asleep = false;
        }
        break;
    case 0x11:
        c.entry_mode = p[0] & 0x07;
        break;
    case 0x21:
        note_update_control(p[1]);
        break;
    case 0x22:
        c.update_option = p[0];
        break;
    case 0x44:
        check_x("X window start", p[0]);
        check_x("X window end", p[1]);
        c.x_start = wrap_x(p[0]);
        c.x_end = wrap_x(p[1]);
        break;
    case 0x45: {
        const int start = p[0] | p[1] << 8, end = p[2] | p[3] << 8;
        check_y("Y window start", start);
        check_y("Y window end", end);
        c.y_start = wrap_y(start);
        c.y_end = wrap_y(end);
        break;
    }
    case 0x4E:
        check_x("X counter", p[0]);
        c.x = wrap_x(p[0]);
        break;
    case 0x4F: {
        const int y = p[0] | p[1] << 8;
        check_y("Y counter", y);
        c.y = wrap_y(y);
        break;
    }
    default:  // 0x01, 0x18, 0x1A, 0x3C shape the waveform only
        break;
    }
}

void end_command(Controller &c) {
    if (c.command >= 0 && c.known && c.needed > 0 && c.received < c.needed) {
        note_finding("command " + hex_byte(c.command) + " got " + std::to_string(c.received) +
                     " data bytes, needs " + std::to_string(c.needed));
    }
    c.command = -1;
}

void on_command(Controller &c, uint8_t command, bool busy) {
    end_command(c);
    if (busy) note_finding("command " + hex_byte(command) + " while busy");
    const int count = data_count(command);
    c.command = command;
    c.known = count != kUnknown;
    c.needed = count;
    c.received = 0;
    c.told_extra = c.told_busy_data = c.told_outside = false;
    if (!c.known) {
        note_finding("unknown command " + hex_byte(command));
        return;
    }
    if (command == 0x12) {
        registers_to_defaults(c);
        set_busy_for(lifelike() ? 10 : 1);
    } else if (command == 0x20) {
        const uint8_t option = c.update_option;
        if (option & 0x04) redraw(c, option);
        // Busy counts from when the redraw is done, so the host always sees it high.
        set_busy_for(activation_ms(option));
    }
}

void on_data(Controller &c, uint8_t byte, bool busy) {
    if (c.command < 0) {
        note_finding("data byte " + hex_byte(byte) + " with no command");
        return;
    }
    if (busy && !c.told_busy_data) {
        c.told_busy_data = true;
        note_finding("data byte " + hex_byte(byte) + " for command " + hex_byte(c.command) +
                     " while busy");
    }
    if (!c.known) return;  // how many bytes it takes is unknown; the command was flagged
    if (c.needed == kAnyCount) {
        ++c.received;
        ram_write(c, byte);
        return;
    }
    if (c.received >= c.needed) {
        ++c.received;
        if (!c.told_extra) {
            c.told_extra = true;
            note_finding("command " + hex_byte(c.command) + " got " + std::to_string(c.received) +
                         " data bytes, needs " + std::to_string(c.needed));
        }
        return;
    }
    c.params[c.received++] = byte;
    if (c.received == c.needed) apply(c);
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
    c.busy_until = Clock::time_point{};
    for (auto &row : c.shown) {
        for (Colour &pixel : row) pixel = Colour::White;
    }
    c.redraws = 0;
}

bool controller_busy() { return Clock::now() < state().ctl.busy_until; }

bool controller_in_reset() { return state().reset_level == 0; }

void controller_byte(uint8_t byte, int dc) {
    Controller &c = state().ctl;
    const std::string what = (dc ? "data byte " : "command ") + hex_byte(byte);
    if (controller_in_reset()) {
        if (!c.told_reset) {
            c.told_reset = true;
            note_finding(what + " while the reset line holds the controller in reset");
        }
        return;
    }
    if (c.asleep) {
        if (!c.told_asleep) {
            c.told_asleep = true;
            note_finding(what + " in deep sleep (ignored until a hardware reset)");
        }
        return;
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
    if (old && !s.reset_level) {
        c.told_reset = false;
        c.busy_until = Clock::time_point{};  // a controller in reset drives busy low
    } else if (!old && s.reset_level) {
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
    if (ram == 0x24) return c.ram24[row][xbyte];
    if (ram == 0x26) return c.ram26[row][xbyte];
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
