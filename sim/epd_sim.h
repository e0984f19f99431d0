// The emulator's C++ interface: what tests, examples and benchmarks use to steer the
// emulated Raspberry Pi header, SPI device and panel controller, and to look at what they
// recorded. Product code never includes this; it only sees <lgpio.h>.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace epdsim {

// Wiring of the panel on the emulated header (Broadcom numbers).
constexpr int kResetLine = 17;
constexpr int kDcLine = 25;
constexpr int kBusyLine = 24;

// Controller RAM, as the controller has it, and the part the panel shows.
constexpr int kRamBytesPerRow = 22;  // 176 columns
constexpr int kRamRows = 296;
constexpr int kPanelColumns = 122;
constexpr int kPanelRows = 250;

// Fault modes, combinable as bits.
enum Fault : unsigned {
    kNoFault = 0,
    kNoPanel = 1u << 0,         // nothing on the header: busy floats high on its pull-up,
                                //   SPI bytes reach no controller
    kChipOpenFails = 1u << 1,   // every lgGpiochipOpen returns LG_CANNOT_OPEN_CHIP
    kSpiOpenFails = 1u << 2,    // lgSpiOpen returns LG_SPI_OPEN_FAILED
    kBusyStuckHigh = 1u << 3,   // the busy line reads 1 whatever the controller does
    kBusyReadFails = 1u << 4,   // lgGpioRead of the busy line returns LG_BAD_READ
};

// Readings of the controller that only a real panel can settle, combinable as bits. With
// none the emulator keeps its own reading; each bit renders one alternative so that its
// effect on the picture can be seen.
enum Variant : unsigned {
    kNoVariant = 0,
    kSourceOffset = 1u << 0,  // unless 0x21's second byte has bit 7 (sources S8-S167), RAM
                              //   column 0 drives S0 while the glass starts at S8, so the
                              //   glass shows RAM columns 8-129
    kResetClears = 1u << 1,   // the reset pulse puts the registers back to their defaults,
                              //   as 0x12 does
    kPartialDiff = 1u << 2,   // a partial refresh drives only the pixels where RAM 0x24
                              //   differs from 0x26; the others keep what the glass showed
    kRedOverBlack = 1u << 3,  // black in 0x24 and set in 0x26 shows black, not red
};

enum class Timing {
    Short,     // every busy period lasts a few milliseconds
    Lifelike,  // busy periods as long as a real three-colour panel's (seconds)
};

struct Config {
    unsigned faults = kNoFault;
    Timing timing = Timing::Short;
    std::vector<int> chips = {0, 4};  // gpiochip numbers that exist
    std::string frame_dir;            // where PNG frames go; empty = none written
    int scale = 3;                    // PNG pixels per panel pixel
    std::string trace_path;           // trace file of every call; empty = none
    unsigned variants = kNoVariant;   // Variant bits
};

// Configuration from the EPD_SIM_* environment variables (the emulator's default when no
// test has called reset()).
Config config_from_environment();

// Start afresh: all handles closed, lines unclaimed, controller at power-on (RAM 0x24 all 1,
// RAM 0x26 all 0, registers at their defaults, awake, not busy), no events, no findings.
void reset(const Config &config = Config{});
const Config &config();

// Every lgpio call, in order.
struct Event {
    enum class Kind {
        ChipOpen, ChipClose, ChipInfo, ClaimInput, ClaimOutput, Free, Read, Write, TxPwm,
        SpiOpen, SpiClose, SpiRead, SpiWrite, SpiXfer,
        I2cOpen, I2cClose,
        SerialOpen, SerialClose, SerialReadByte, SerialWriteByte, SerialRead, SerialWrite,
        Sleep,
    };
    Kind kind;
    std::vector<int> args;        // integer arguments in call order (handles, lines, flags,
                                  //   levels, devices, counts, baud, address)
    std::vector<double> reals;    // float arguments: PWM frequency and duty; sleep seconds
    std::vector<uint8_t> bytes;   // bytes written, or bytes returned by a read
    std::string text;             // serial device path
    int result = 0;               // what the call returned (0 for void calls)
    int dc = -1;                  // SPI writes: the data/command line's level at the time
    // One line, as in the trace file, e.g. "lgGpioClaimOutput(0, 0, 17, 0) = 0".
    std::string str() const;
};
const std::vector<Event> &events();
void clear_events();

// The protocol checker's findings, one line each, in the order they happened.
const std::vector<std::string> &findings();

// Controller state.
// RAM bit of `ram` (0x24 or 0x26) at a controller column (0-175) and row (0-295).
bool ram_bit(int ram, int column, int row);
// The 8 columns of X address `xbyte` (0-21) in one byte, lowest column in the MSB.
uint8_t ram_byte(int ram, int xbyte, int row);
bool asleep();
bool busy();
bool in_reset();

// What the panel shows.
enum class Colour : uint8_t { White, Black, Red };
int redraw_count();
// Physical view: column 0-121, row 0-249.
Colour shown(int column, int row);
// The landscape view the demo draws (250 x 122): picture pixel (x, y) is RAM row x,
// column 121 - y.
Colour landscape(int x, int y);
// The landscape view as 122 strings of 250 characters: '.' white, '#' black, 'r' red.
std::vector<std::string> landscape_ascii();

// PNG frames: every redraw writes frame-NNNN.png and latest.png into config().frame_dir.
const std::vector<std::string> &frame_files();
// Writes the landscape view, scaled by config().scale, to a PNG file.
bool write_png(const std::string &path);
// Reads a PNG that write_png made (at any scale) back into 250 x 122 colours, row by row.
bool read_png(const std::string &path, std::vector<Colour> &landscape_pixels);

// Serial stand-in: bytes queued here are what the emulated port receives.
void serial_receive(const std::vector<uint8_t> &bytes);

}  // namespace epdsim
