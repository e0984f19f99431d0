/* Controller sequences as data: each step is one command with all its data bytes, a busy
 * wait or the hardware reset pulse, so a sequence reads as the list it is. A step's data
 * count comes from its initialiser, so no command can be sent with a byte missing or
 * extra. A panel runs them (epd_panel_engine.h). Not part of the public interface. */
#ifndef EPD_STEPS_H
#define EPD_STEPS_H

#include <stddef.h>
#include <stdint.h>

#include "epd_commands.h"

/* The most data bytes a command of a sequence takes: the Y window's four. */
constexpr size_t kMostStepData = 4;

enum EpdStepKind : uint8_t {
    kStepSend,        // the command, then its data bytes
    kStepSendSpaced,  // the same with 10 ms before each data byte, for a controller still
                      // settling after its reset
    kStepWaitBusy,    // until the controller lowers busy
    kStepResetPulse,  // the hardware reset pulse
};

struct EpdStep {
    EpdStepKind kind;
    uint8_t command;
    uint8_t count;
    uint8_t data[kMostStepData];
};

/* The helpers are static: a program linking the library may have its own cmd or run. */

template <size_t N>
static constexpr EpdStep epd_step_with_data(EpdStepKind kind, uint8_t command,
                                            const uint8_t (&data)[N])
{
    static_assert(N <= kMostStepData, "more data bytes than any command takes");
    EpdStep step{kind, command, (uint8_t)N, {}};
    for (size_t i = 0; i < N; i++) {
        step.data[i] = data[i];
    }
    return step;
}

/* A command with no data. */
static constexpr EpdStep cmd(uint8_t command)
{
    return EpdStep{kStepSend, command, 0, {}};
}

/* A command and its data bytes: cmd(kDataEntryMode, {kXDecrementYIncrement}). */
template <size_t N>
static constexpr EpdStep cmd(uint8_t command, const uint8_t (&data)[N])
{
    return epd_step_with_data(kStepSend, command, data);
}

/* A command whose data bytes each follow a 10 ms pause. */
template <size_t N>
static constexpr EpdStep cmd_spaced(uint8_t command, const uint8_t (&data)[N])
{
    return epd_step_with_data(kStepSendSpaced, command, data);
}

constexpr EpdStep kBusyWait = {kStepWaitBusy, 0, 0, {}};
constexpr EpdStep kResetPulse = {kStepResetPulse, 0, 0, {}};

/* The two bytes of a row number as the window and counter commands take them. */
static constexpr uint8_t low_byte(uint32_t value)
{
    return (uint8_t)(value & 0xFF);
}
static constexpr uint8_t high_byte(uint32_t value)
{
    return (uint8_t)(value >> 8);
}

#endif
