// epd_clock's command line.
#pragma once

#include <stdint.h>
#include <stdio.h>

struct ClockOptions {
    long updates;         // times to show before stopping; 0: until stopped
    bool minutes;         // hh:mm on minute boundaries
    uint32_t full_every;  // partial refreshes between two full ones; 0: never
    long start;           // seconds of the day the face starts at; -1: the local time
    const char *font;     // a font file for the time; null: the digit cells
    long size;            // its pixel size; 0: the largest whose times fit the face
    bool progress;        // say when long refreshes begin and end, even off a terminal
};

enum ClockCommand {
    kClockRunCommand,
    kClockHelpCommand,
    kClockUsageError
};

// Parses argv into `options`; on a usage error says what is wrong on standard error.
ClockCommand clock_parse_options(int argc, char **argv, ClockOptions *options);

void clock_print_usage(FILE *out);
