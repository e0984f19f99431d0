// The controller's command set as the emulator knows it from the controller's documentation:
// each command byte, its name, how many data bytes it takes and what it does, and what the
// data values mean where their bits choose something. The emulator takes nothing from the
// driver; a test holds the driver's names against these, so a wrong byte on either side shows.
#pragma once

#include <cstdint>
#include <string>

namespace epd_sim {

// Command bytes, sent with the data/command line low.
enum CommandCode : uint8_t {
    kCmdDriverOutputControl = 0x01,
    kCmdDeepSleepMode = 0x10,
    kCmdDataEntryMode = 0x11,
    kCmdSoftwareReset = 0x12,
    kCmdTemperatureSensor = 0x18,
    kCmdTemperatureRegister = 0x1A,
    kCmdMasterActivation = 0x20,
    kCmdDisplayUpdateControl1 = 0x21,
    kCmdDisplayUpdateControl2 = 0x22,
    kCmdWriteRamBlackWhite = 0x24,
    kCmdWriteRamRed = 0x26,
    kCmdBorderWaveform = 0x3C,
    kCmdRamXWindow = 0x44,
    kCmdRamYWindow = 0x45,
    kCmdRamXCounter = 0x4E,
    kCmdRamYCounter = 0x4F,
};

constexpr int kAnyDataBytes = -1;

// One command as the controller takes it.
struct ControllerCommand {
    uint8_t code;
    const char *name;    // as findings and the trace call it: "write RAM black/white"
    int data_bytes;      // kAnyDataBytes: as many as the host sends, from the RAM counters on
    const char *effect;  // what it does, in a line
};

// The command a byte selects; null for a byte the controller does not know.
const ControllerCommand *controller_command(uint8_t code);

// Data entry mode (0x11): bit 0 X counts up (else down), bit 1 Y counts up, bit 2 Y steps
// after each byte and X at the end of the Y window (else the other way round). The register
// keeps these three bits; after a reset it holds 0x03.
struct EntryMode {
    bool x_up;
    bool y_up;
    bool y_first;
};
constexpr EntryMode entry_mode(uint8_t value)
{
    return {(value & 0x01) != 0, (value & 0x02) != 0, (value & 0x04) != 0};
}
constexpr uint8_t kEntryModeAfterReset = 0x03;
// "X down, Y up, X first"; bits the register does not keep are named at the end.
std::string describe_entry_mode(uint8_t value);

// Display update control 2 (0x22): the steps master activation (0x20) runs, one bit each,
// in the order they run.
struct UpdateSteps {
    bool clock_on;          // bit 7: start the internal clock
    bool analog_on;         // bit 6: raise the drive voltages
    bool load_temperature;  // bit 5: read the temperature sensor
    bool load_waveform;     // bit 4: load the waveform for the temperature
    bool display;           // bit 2: drive the glass from RAM
    bool partial_mode;      // bit 3: display mode 2, which drives black and white only
    bool analog_off;        // bit 1: lower the drive voltages
    bool clock_off;         // bit 0: stop the clock
};
constexpr UpdateSteps update_steps(uint8_t option)
{
    return {(option & 0x80) != 0, (option & 0x40) != 0, (option & 0x20) != 0,
            (option & 0x10) != 0, (option & 0x04) != 0, (option & 0x08) != 0,
            (option & 0x02) != 0, (option & 0x01) != 0};
}
// "clock on, analog on, load temperature, load waveform, display, analog off, clock off";
// "nothing" for 0.
std::string describe_update_option(uint8_t option);
// The name of a sequence hosts run, as the trace gives it ("full refresh" for 0xF7); null
// for an option that is none of them.
const char *update_sequence_name(uint8_t option);

// Deep sleep mode (0x10): bits 1-0 are 00 normal, 01 deep sleep mode 1 (RAM kept), 11 deep
// sleep mode 2 (RAM not kept); the controller sleeps with either bit set. The emulator keeps
// RAM in both: no host here reads it back after a sleep.
constexpr bool enters_deep_sleep(uint8_t value) { return (value & 0x03) != 0; }
std::string describe_deep_sleep(uint8_t value);

// Temperature sensor (0x18): 0x80 the built-in sensor, 0x48 one on the I2C lines.
std::string describe_temperature_sensor(uint8_t value);

// Border waveform (0x3C): bits 7-6 choose what drives the border: 00 the waveform's
// transitions, with bits 1-0 the look-up table (LUT 0-3) and bit 2 clear putting VCOM on it
// where red is driven; 01 a fixed level, bits 5-4 (VSS, VSH1, VSL, VSH2); 10 VCOM; 11 nothing
// (high impedance). "follows the waveform, LUT 1"; set bits that the choice leaves unused
// are named at the end.
std::string describe_border(uint8_t value);

// Display update control 1 (0x21). First byte: how the refresh reads each RAM, red in bits
// 7-4 and black/white in bits 3-0: 0 as written, 4 as all 0, 8 inverted. Second byte, bit 7:
// sources S8-S167 (the glass's 160 source lines from S8 on) instead of S0-S175.
std::string describe_ram_options(uint8_t first);
constexpr bool sources_from_s8(uint8_t second) { return (second & 0x80) != 0; }
std::string describe_source_select(uint8_t second);

// Driver output control (0x01): gate lines in use, minus one, in the first byte and bit 0
// of the second; the third byte's bits: 2 the first gate is G1 (else G0), 1 the even gates
// and then the odd ones (else in order), 0 scan from G295 down (else from G0 up).
constexpr int gate_lines(uint8_t low, uint8_t high) { return (low | (high & 0x01) << 8) + 1; }
std::string describe_gate_scan(uint8_t third);

}  // namespace epd_sim
