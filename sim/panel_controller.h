// The panel's controller as an object of its own: it takes the bytes on SPI with the level
// of the data/command line, the level of its reset input and the time, keeps its RAM,
// registers and the glass, and reports redraws, protocol findings and trace lines through
// the hooks it is given. It knows nothing of lgpio, handles, the emulator's clock or where
// pictures go, so a test can drive it byte by byte.
#pragma once

#include "controller_commands.h"
#include "epd_sim.h"
#include "ram_writes.h"

#include <cstdint>
#include <functional>
#include <string>

namespace epd_sim {

class PanelController {
public:
    struct Settings {
        Timing timing = Timing::Short;
        unsigned variants = kNoVariant;  // Variant bits
    };
    struct Hooks {
        // One line for each misuse the checker sees; null: the misuse goes unsaid.
        std::function<void(const std::string &)> finding;
        // Trace lines naming commands and redraws; null: no trace text is made at all.
        std::function<void(const std::string &)> trace;
        // After each redraw of the glass, at `now_ns`; returns the time when it is done
        // (writing a picture takes a while on a real clock), from which busy then counts,
        // so the host always sees busy high after an activation.
        std::function<int64_t(const PanelController &, int64_t now_ns)> redrawn;
    };

    PanelController() : PanelController(Settings{}, Hooks{}) {}
    PanelController(const Settings &settings, Hooks hooks);

    // What the host does, at `now_ns` on whatever clock the caller keeps (it must not go
    // back). `data` is the data/command line's level: true for data.
    void byte(uint8_t value, bool data, int64_t now_ns);
    void reset_level(int level, int64_t now_ns);

    // What the busy line shows at `now_ns`.
    bool busy(int64_t now_ns) const;
    bool in_reset() const { return reset_level_ == 0; }
    bool asleep() const { return asleep_; }
    int redraws() const { return redraws_; }
    // The RAM write commands since the last redraw; during the redrawn hook, those the
    // redraw shows.
    const RamWrites &ram_writes() const { return ram_writes_; }

    // RAM as the controller holds it: `ram` is kCmdWriteRamBlackWhite or kCmdWriteRamRed
    // (the command that writes it); outside RAM reads 0.
    uint8_t ram_byte(int ram, int xbyte, int row) const
    {
        if (xbyte < 0 || xbyte >= kRamBytesPerRow || row < 0 || row >= kRamRows) return 0;
        if (ram == kCmdWriteRamBlackWhite) return ram24_[row][xbyte];
        if (ram == kCmdWriteRamRed) return ram26_[row][xbyte];
        return 0;
    }
    // The 22 bytes of a row of `ram`, row 0-295 (no check: for loops over whole rows).
    const uint8_t *ram_row(int ram, int row) const
    {
        return ram == kCmdWriteRamRed ? ram26_[row] : ram24_[row];
    }
    // Controller column 0-175, row 0-295.
    bool ram_bit(int ram, int column, int row) const
    {
        if (column < 0 || column >= kRamBytesPerRow * 8) return false;
        return (ram_byte(ram, column / 8, row) >> (7 - column % 8)) & 1;
    }
    // The glass: column 0-121, row 0-249; white outside.
    Colour shown(int column, int row) const
    {
        if (column < 0 || column >= kPanelColumns || row < 0 || row >= kPanelRows) {
            return Colour::White;
        }
        return shown_[row][column];
    }

    unsigned variants() const { return settings_.variants; }
    // Display update control 2: the steps the next master activation runs.
    uint8_t update_option() const { return update_option_; }
    // How long an activation with `option` keeps busy high, in milliseconds.
    double activation_ms(uint8_t option) const;
    // Display update control 1's second byte (source select), for the glass's reading.
    uint8_t update_control_2nd() const { return update_control_2nd_; }

    // An entry of the controller's one table of commands (name, data bytes, action).
    struct Command;

private:
    friend struct CommandActions;

    void power_on();
    void registers_to_defaults();
    void step_counters();
    void ram_write(uint8_t (*plane)[kRamBytesPerRow], uint8_t value);
    void redraw(uint8_t option);
    void set_busy_for(double milliseconds);
    bool lifelike() const { return settings_.timing == Timing::Lifelike; }
    void on_command(uint8_t code, bool busy);
    void on_data(uint8_t value, bool busy);
    void end_command();
    void check_x(const char *what, int value);
    void check_y(const char *what, int value);
    void finding(const std::string &text) const;
    void trace(const std::string &line) const;

    Settings settings_;
    Hooks hooks_;
    int64_t now_ns_ = 0;  // of the call being handled

    // RAM as stored here: byte x of a row holds columns 8x..8x+7, lowest column in the MSB,
    // whatever the entry direction was when it was written.
    uint8_t ram24_[kRamRows][kRamBytesPerRow];
    uint8_t ram26_[kRamRows][kRamBytesPerRow];

    // Registers.
    EntryMode entry_mode_;
    int x_start_, x_end_, y_start_, y_end_;  // RAM window, X in bytes, Y in rows
    int x_, y_;                              // address counters
    uint8_t update_option_;                  // display update control 2
    uint8_t update_control_2nd_;             // display update control 1, second byte

    // The command whose data bytes are arriving; -1 none.
    int command_;
    const Command *entry_;  // its table entry; null for an unknown command
    int received_;          // data bytes seen so far
    uint8_t params_[4];
    bool told_extra_;      // "too many data bytes" said for this command
    bool told_busy_data_;  // "data while busy" said for this command
    bool told_outside_;    // "RAM write outside RAM" said for this command

    int reset_level_;  // the reset input idles high
    bool asleep_;
    bool told_asleep_;  // traffic finding given for this sleep
    bool told_reset_;   // traffic finding given for this time held in reset
    int64_t busy_until_ns_;

    // When the host's waits began, for the timing findings.
    int64_t reset_low_since_ns_;
    int64_t reset_released_ns_;  // -1 until a reset pulse ends
    bool told_early_after_reset_;
    int64_t asleep_since_ns_;

    Colour shown_[kPanelRows][kPanelColumns];
    int redraws_;
    RamWrites ram_writes_;
};

}  // namespace epd_sim
