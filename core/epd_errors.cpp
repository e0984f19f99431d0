// The texts of the core's error codes and notes.
#include "epd_core.h"

// Turns the core's error codes and notes into English for a person to read. Both functions are a
// plain switch that returns a string literal, so they keep no state, and the pointer stays valid
// for the whole run and must not be freed. A panel that failed carries a more exact text of its
// own; epd_panel_error_text comes here only when the panel has recorded no failure.
const char *epd_error_text(int error)
{
    switch (error) {
    case EPD_OK: return "no error";
    case EPD_E_ARGUMENT: return "a null handle or pointer";
    case EPD_E_CANVAS_SIZE:
        return "a canvas of no size or too large, or not the panel's 122 x 250 to show";
    case EPD_E_OUTSIDE: return "the rectangle does not lie on the canvas";
    case EPD_E_CLOSED: return "the panel was closed";
    case EPD_E_CHIP:
        return "the GPIO chip could not be opened (does /dev/gpiochip0 exist? is this user in "
               "group gpio?)";
    // The numbers are the lines epd_wiring_default picks; on other wiring, the panel's own failure
    // text names the line that was refused.
    case EPD_E_LINE:
        return "a control line could not be claimed (does another program hold GPIO 17, 24 or "
               "25?)";
    case EPD_E_SPI:
        return "SPI could not be opened (is SPI enabled, with dtparam=spi=on or raspi-config? "
               "is this user in group spi?)";
    case EPD_E_BUS: return "a write to the panel failed: the link is lost";
    case EPD_E_NOT_ANSWERING:
        return "the panel did not answer: busy stayed high (check the wiring and the panel's "
               "power)";
    case EPD_E_BUSY_READ: return "the busy line could not be read";
    case EPD_E_STOPPED: return "stopped on request while the panel was busy";
    case EPD_E_TOO_SOON: return "a full refresh sooner than the panel's least gap allows";
    case EPD_E_NO_MEMORY: return "out of memory";
    case EPD_E_FONT:
        return "a font that cannot be drawn with (not a font file FreeType reads, or malformed)";
    case EPD_E_FILE: return "the file could not be read (is it there, a file, readable?)";
    case EPD_E_PICTURE:
        return "not a picture that can be read: a PNG or JPEG, whole and not too large";
    case EPD_E_OPTION: return "a conversion option that is unknown or has a bad value";
    case EPD_E_NO_SUCH_FONT:
        return "no installed font has that family (fc-list lists the families; is the font's "
               "package installed?)";
    case EPD_E_RANGE:
        return "a value out of its range: a colour, turn, mirror, alignment or refresh that is "
               "none of its kind, or a number past its limit";
    // An unlisted code still gets a text, so the result can be printed without a null test.
    default: return "unknown error";
    }
}

// Takes one note at a time: the switch compares the whole value, so two notes or-ed together match
// no case and give the empty string.
const char *epd_note_text(uint32_t note)
{
    switch (note) {
    case EPD_NOTE_RED_WAITS:
        return "a partial refresh shows black and white only: red that changed waits for the "
               "next full refresh";
    case EPD_NOTE_FONT_SIZE:
        return "the bitmap font has no size near the one asked: it draws at its nearest size";
    case EPD_NOTE_COLOUR_FONT:
        return "a colour font: its pictures cannot be drawn in black, white and red, so glyphs "
               "may show as outlines or not at all";
    default: return "";
    }
}
