// The emulator's C++ interface: what tests, examples and benchmarks use to steer the
// emulated Raspberry Pi header, SPI device and panel controller, and to look at what they
// recorded. Product code never includes this; it only sees <lgpio.h>.
#pragma once

#include "controller_commands.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace epd_sim {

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
    kNoPanel = 1u << 0,        // nothing on the header: busy floats high on its pull-up,
                               //   SPI bytes reach no controller
    kChipOpenFails = 1u << 1,  // every lgGpiochipOpen returns LG_CANNOT_OPEN_CHIP
    kSpiOpenFails = 1u << 2,   // lgSpiOpen returns LG_SPI_OPEN_FAILED
    kBusyStuckHigh = 1u << 3,  // the busy line reads 1 whatever the controller does
    kBusyReadFails = 1u << 4,  // lgGpioRead of the busy line returns LG_BAD_READ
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

// The emulator's one clock, for sleeps (lguSleep), busy periods and timestamps
// (lguTimestamp, lguTime).
enum class Clock {
    Real,     // sleeps sleep; what a person watching a program wants
    Virtual,  // a sleep moves the clock on at once; what tests, fuzzers and benchmarks want
};

// A GPIO chip of the emulated board, as lgGpioGetChipInfo reports it. The header's lines
// (the panel's wiring) are on the chip marked `header`; the other chips have lines that lead
// nowhere.
struct Chip {
    int number;         // N of /dev/gpiochipN
    std::string label;  // e.g. "pinctrl-bcm2711"; empty: the kernel gives none
    bool header;
};

// The boards the emulator can answer as: their chips, and their /proc/cpuinfo.
enum class Board {
    Pi3,           // Pi 1-3 and Zero: pinctrl-bcm2835 on chip 0
    Pi4,           // Pi 4, 400, CM4: pinctrl-bcm2711 on chip 0
    Pi5,           // Pi 5, kernel 6.6.45 or later: pinctrl-rp1 on chip 0
    Pi5OldKernel,  // Pi 5, older kernel: pinctrl-rp1 on chip 4, the SoC's own chips first
    Cm5,           // Compute Module 5 (cpuinfo has no "Pi 5"), new kernel: rp1 on chip 0
    Cm5OldKernel,  // Compute Module 5, older kernel: rp1 on chip 4
    Pi500,         // Pi 500 (cpuinfo has no "Pi 5"), new kernel
    Unlabelled,    // a kernel whose chips carry no labels: only cpuinfo tells the board
};
struct BoardProfile {
    const char *name;  // as EPD_SIM_BOARD takes it, e.g. "pi5-old-kernel"
    std::vector<Chip> chips;
    std::string cpuinfo;  // a /proc/cpuinfo of that board
};
const BoardProfile &board_profile(Board board);
const std::vector<Board> &all_boards();

struct Event;

// Config{} is the tests' set-up (virtual clock); config_from_environment() starts from the
// real clock, as a program run by a person should.
struct Config {
    unsigned faults = kNoFault;
    Timing timing = Timing::Short;
    Clock clock = Clock::Virtual;
    std::vector<Chip> chips = board_profile(Board::Pi4).chips;  // the chips that exist
    std::string frame_dir;                                      // where PNG frames go; empty = none written
    int scale = 3;                                              // PNG pixels per panel pixel
    unsigned keep_frames = 0;                                   // only the newest this many frames stay; 0 = all
    std::string animation_path;                                 // an animated PNG of the whole run; empty = none
    std::string trace_path;                                     // trace file of every call; empty = none
    std::vector<int> held_lines;                                // lines another program holds: claims get LG_GPIO_BUSY
    // Keep every call for events(). Tests do; a program run from the environment does not,
    // so that a clock left running stays small (the trace file still gets every call).
    bool keep_events = true;
    // Called with every call as it is recorded, kept or not: a fuzzer follows the wire
    // through it without a list that grows with each call.
    std::function<void(const Event &)> on_event;
    unsigned variants = kNoVariant;  // Variant bits
};

// Configuration from the EPD_SIM_* environment variables (the emulator's default when no
// test has called reset()).
Config config_from_environment();

// Start afresh: all handles closed, lines unclaimed, controller at power-on (black/white RAM
// all 1, red RAM all 0, registers at their defaults, awake, not busy), no events, no findings.
void reset(const Config &config = Config{});
const Config &config();

// Nanoseconds on the emulator's clock since reset().
int64_t clock_ns();

// A short list kept inside its event, so that recording a call allocates nothing; read like
// a const std::vector and compares equal to one.
template <typename T, std::size_t N>
class InlineList {
public:
    using value_type = T;
    using iterator = const T *;
    using const_iterator = const T *;

    InlineList() = default;
    InlineList(std::initializer_list<T> items)
    {
        for (const T &item : items) push_back(item);
    }
    void push_back(const T &item)
    {
        if (count_ < N) items_[count_++] = item;
    }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const T &operator[](std::size_t i) const { return items_[i]; }
    const T &at(std::size_t i) const
    {
        if (i >= count_) throw std::out_of_range("InlineList::at");
        return items_[i];
    }
    const T *begin() const { return items_; }
    const T *end() const { return items_ + count_; }
    operator std::vector<T>() const { return std::vector<T>(begin(), end()); }

    friend bool operator==(const InlineList &a, const std::vector<T> &b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const std::vector<T> &a, const InlineList &b) { return b == a; }
    friend bool operator==(const InlineList &a, const InlineList &b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    T items_[N] = {};
    std::size_t count_ = 0;
};

// The bytes of a call: kept inside the event up to a few, on the heap beyond (whole RAM
// transfers), so the common one-byte transfer allocates nothing.
class EventBytes {
public:
    using value_type = uint8_t;
    using iterator = const uint8_t *;
    using const_iterator = const uint8_t *;

    EventBytes() = default;
    EventBytes(std::initializer_list<uint8_t> bytes) { assign(bytes.begin(), bytes.end()); }
    void assign(const char *first, const char *last)
    {
        assign(reinterpret_cast<const uint8_t *>(first), reinterpret_cast<const uint8_t *>(last));
    }
    void assign(const uint8_t *first, const uint8_t *last)
    {
        clear();
        if (last - first <= static_cast<std::ptrdiff_t>(kInline)) {
            // Byte by byte: the usual one-byte transfer needs no library copy.
            for (; first != last; ++first) inline_[count_++] = *first;
        } else {
            heap_.assign(first, last);
        }
    }
    void assign(std::size_t count, uint8_t value)
    {
        clear();
        for (std::size_t i = 0; i < count; ++i) push_back(value);
    }
    void push_back(uint8_t byte)
    {
        if (heap_.empty() && count_ < kInline) {
            inline_[count_++] = byte;
            return;
        }
        if (heap_.empty()) heap_.assign(inline_, inline_ + count_);
        heap_.push_back(byte);
    }
    void clear()
    {
        count_ = 0;
        heap_.clear();
    }
    std::size_t size() const { return heap_.empty() ? count_ : heap_.size(); }
    bool empty() const { return size() == 0; }
    const uint8_t *data() const { return heap_.empty() ? inline_ : heap_.data(); }
    const uint8_t &operator[](std::size_t i) const { return data()[i]; }
    const uint8_t *begin() const { return data(); }
    const uint8_t *end() const { return data() + size(); }
    operator std::vector<uint8_t>() const { return std::vector<uint8_t>(begin(), end()); }

    friend bool operator==(const EventBytes &a, const std::vector<uint8_t> &b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const std::vector<uint8_t> &a, const EventBytes &b) { return b == a; }
    friend bool operator==(const EventBytes &a, const EventBytes &b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    static constexpr std::size_t kInline = 8;
    uint8_t inline_[kInline] = {};
    std::size_t count_ = 0;
    std::vector<uint8_t> heap_;
};

// Every lgpio call, in order, while config().keep_events (at most the last 500,000).
struct Event {
    enum class Kind {
        ChipOpen,
        ChipClose,
        ChipInfo,
        ClaimInput,
        ClaimOutput,
        Free,
        Read,
        Write,
        TxPwm,
        SpiOpen,
        SpiClose,
        SpiRead,
        SpiWrite,
        SpiXfer,
        I2cOpen,
        I2cClose,
        SerialOpen,
        SerialClose,
        SerialReadByte,
        SerialWriteByte,
        SerialRead,
        SerialWrite,
        Sleep,
    };
    Kind kind;
    InlineList<int, 4> args;      // integer arguments in call order (handles, lines, flags,
                                  //   levels, devices, counts, baud, address)
    InlineList<double, 2> reals;  // float arguments: PWM frequency and duty; sleep seconds
    EventBytes bytes;             // bytes written, or bytes returned by a read
    std::string text;             // serial device path
    int result = 0;               // what the call returned (0 for void calls)
    int dc = -1;                  // SPI writes: the data/command line's level at the time
    // One line, as in the trace file, e.g. "lgGpioClaimOutput(0, 0, 17, 0) = 0".
    std::string str() const;
};
const std::vector<Event> &events();
void clear_events();

// The protocol checker's findings, one line each, in the order they happened (at most the
// first 10,000).
const std::vector<std::string> &findings();

// Controller state.
// RAM bit of `ram` (kCmdWriteRamBlackWhite or kCmdWriteRamRed, the command that writes it)
// at a controller column (0-175) and row (0-295).
bool ram_bit(int ram, int column, int row);
// The 8 columns of X address `xbyte` (0-21) in one byte, lowest column in the MSB.
uint8_t ram_byte(int ram, int xbyte, int row);
bool asleep();
bool busy();
bool in_reset();

// What the panel shows.
enum class Colour : uint8_t {
    White,
    Black,
    Red
};
int redraw_count();
// Physical view: column 0-121, row 0-249.
Colour shown(int column, int row);
// The landscape view the demo draws (250 x 122): picture pixel (x, y) is RAM row x,
// column 121 - y.
Colour landscape(int x, int y);
// The landscape view as 122 strings of 250 characters: '.' white, '#' black, 'r' red.
std::vector<std::string> landscape_ascii();

// PNG frames: every redraw writes frame-NNNN.png (with frame-NNNN.json beside it) and
// latest.png into config().frame_dir. The frames written since reset(), and the path of the
// newest ("" before the first).
uint32_t frame_count();
const std::string &last_frame();
// Writes the landscape view, scaled by config().scale, to a PNG file.
bool write_png(const std::string &path);
// Reads a PNG that write_png made (at any scale) back into 250 x 122 colours, row by row.
bool read_png(const std::string &path, std::vector<Colour> &landscape_pixels);

// Serial stand-in: bytes queued here are what the emulated port receives.
void serial_receive(const std::vector<uint8_t> &bytes);

}  // namespace epd_sim
