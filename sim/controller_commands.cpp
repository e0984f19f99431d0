// What the controller's data values mean, in words, for tests and people reading a trace.
// The command table itself lives beside the actions it names, in panel_controller.cpp.
#include "controller_commands.h"

#include <cstdio>

namespace epd_sim {
namespace {

// Turns single data bytes into phrases by testing their bits or matching the whole value, with no
// state kept between calls. Where a byte has spare bits, the phrase passes through with_unused,
// which appends them in hex. Undocumented values still get a text instead of an error, but
// update_sequence_name returns null for an option it does not list.
std::string hex(unsigned value)
{
    char text[8];
    // The mask limits the output to two digits, so the four characters and the terminator fit the
    // buffer.
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFFu);
    return text;
}

// Set bits that the value's fields leave unused are named, so that no two values read alike.
std::string with_unused(std::string text, unsigned unused_bits)
{
    // The bits are shown in place, not shifted down: entry mode 0x0B ends with "; bits 0x08
    // unused".
    if (unused_bits) text += "; bits " + hex(unused_bits) + " unused";
    return text;
}

}  // namespace

std::string describe_entry_mode(uint8_t value)
{
    const EntryMode mode = entry_mode(value);
    std::string text = mode.x_up ? "X up" : "X down";
    text += mode.y_up ? ", Y up" : ", Y down";
    text += mode.y_first ? ", Y first" : ", X first";
    return with_unused(text, value & ~0x07u);
}

std::string describe_update_option(uint8_t option)
{
    const UpdateSteps steps = update_steps(option);
    // Row order sets the order of the steps in the text, so moving a row changes the output.
    const struct {
        bool runs;
        const char *name;
    } in_order[] = {
        {steps.clock_on, "clock on"},
        {steps.analog_on, "analog on"},
        {steps.load_temperature, "load temperature"},
        {steps.load_waveform, "load waveform"},
        {steps.display, "display"},
        {steps.partial_mode, "partial mode"},
        {steps.analog_off, "analog off"},
        {steps.clock_off, "clock off"},
    };
    std::string text;
    for (const auto &step : in_order) {
        if (!step.runs) continue;
        if (!text.empty()) text += ", ";
        text += step.name;
    }
    return text.empty() ? "nothing" : text;
}

// Only an exact match of the whole byte gets a name. Check for null before making a std::string
// from the result.
const char *update_sequence_name(uint8_t option)
{
    static const struct {
        uint8_t option;
        const char *name;
    } kSequences[] = {
        {0xF7, "full refresh"},                   // loads, display, clock and analog off
        {0xC7, "fast refresh"},                   // display on the waveform already loaded
        {0xF4, "base-map refresh"},               // loads and display, drive left on
        {0xFF, "partial refresh"},                // as full, in display mode 2
        {0xB1, "load temperature and waveform"},  // no display
        {0x91, "load waveform"},                  // for the temperature the host wrote
    };
    for (const auto &sequence : kSequences) {
        if (sequence.option == option) return sequence.name;
    }
    return nullptr;
}

std::string describe_deep_sleep(uint8_t value)
{
    static const char *const kModes[] = {
        "normal mode",
        "deep sleep mode 1, RAM kept",
        "deep sleep, mode bits 10 (not documented)",
        "deep sleep mode 2, RAM not kept",
    };
    // Masking to two bits keeps the index within the four entries; 0x05 reads as mode 1 with bits
    // 0x04 unused.
    return with_unused(kModes[value & 0x03], value & ~0x03u);
}

std::string describe_temperature_sensor(uint8_t value)
{
    // The whole byte is compared, so a stray bit makes the choice undocumented and there are no
    // unused bits to report.
    if (value == 0x80) return "internal sensor";
    if (value == 0x48) return "external sensor";
    return "sensor choice " + hex(value) + " (not documented)";
}

std::string describe_border(uint8_t value)
{
    static const char *const kLevels[] = {"VSS", "VSH1", "VSL", "VSH2"};
    // The top two bits choose the kind of drive, and each kind has its own set of unused bits.
    // 0x60 gives kind 1 and level index 2, "held at a fixed level, VSL".
    switch (value >> 6) {
    case 0: {
        std::string text = "follows the waveform, LUT " + std::to_string(value & 0x03);
        if (!(value & 0x04)) text += ", VCOM where red";
        return with_unused(text, value & 0x38u);
    }
    case 1:
        return with_unused(std::string("held at a fixed level, ") + kLevels[(value >> 4) & 0x03],
                           value & 0x0Fu);
    case 2:
        return with_unused("held at VCOM", value & 0x3Fu);
    default:
        return with_unused("high impedance", value & 0x3Fu);
    }
}

std::string describe_ram_options(uint8_t first)
{
    auto option = [](unsigned nibble) -> std::string {
        switch (nibble) {
        case 0x0: return "as written";
        case 0x4: return "as all 0";
        case 0x8: return "inverted";
        // The number is decimal here, unlike the hex elsewhere: nibble 0xA reads "option 10".
        default: return "option " + std::to_string(nibble) + " (not documented)";
        }
    };
    // The low nibble is for black/white and the high one for red, so 0x80 leaves black/white as
    // written and inverts red.
    return "black/white RAM " + option(first & 0x0Fu) + ", red RAM " + option(first >> 4);
}

std::string describe_source_select(uint8_t second)
{
    return with_unused(sources_from_s8(second) ? "sources S8-S167" : "sources S0-S175",
                       second & 0x7Fu);
}

std::string describe_gate_scan(uint8_t third)
{
    // For example, 0x05 gives "first gate G1, gates in order, scanning down".
    std::string text = (third & 0x04) ? "first gate G1" : "first gate G0";
    text += (third & 0x02) ? ", even gates then odd" : ", gates in order";
    text += (third & 0x01) ? ", scanning down" : ", scanning up";
    return with_unused(text, third & ~0x07u);
}

}  // namespace epd_sim
