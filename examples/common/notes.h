/* What the core noted but did not print: each note a line on standard error, "PROGRAM:
 * WHAT: note". A program calls this once for each font it loads (and panel notes once a
 * run), so its user hears of each thing once. */
#ifndef EPD_PROGRAM_NOTES_H
#define EPD_PROGRAM_NOTES_H

#include <stdint.h>
#include <stdio.h>

#include <epd2in13/epd_core.h>

/* Prints the notes of `notes` that `already` does not hold; returns both together, for the
 * caller to pass as `already` next time. */
static inline uint32_t say_notes(const char *program, const char *what, uint32_t notes,
                                 uint32_t already)
{
    for (uint32_t bit = 1; bit != 0; bit <<= 1) {
        if ((notes & bit) != 0 && (already & bit) == 0 && epd_note_text(bit)[0] != '\0') {
            fprintf(stderr, "%s: %s: %s\n", program, what, epd_note_text(bit));
        }
    }
    return notes | already;
}

#endif
