/* The library's core: panels and canvases as objects, for C, C++ and Python (ctypes).
 *
 *   EpdPanel *panel;
 *   if (epd_panel_open(NULL, &panel) < 0) ...             the header's panel, over lgpio
 *   EpdCanvas *canvas;
 *   epd_canvas_new(250, 122, EPD_LANDSCAPE, &canvas);      white, 250 x 122
 *   epd_canvas_text(canvas, 10, 10, "Hello", -1, epd_font(24), EPD_BLACK, EPD_NONE);
 *   int e = epd_panel_show(panel, canvas, EPD_FULL, NULL); 0, or a negative error
 *   epd_panel_free(panel);                                  deep sleep, lines released
 *   epd_canvas_free(canvas);
 *
 * Every call returning int returns 0 (or a count) on success and a negative EPD_E_... code
 * on failure, as lgpio does; epd_error_text names each. Nothing here prints, nothing keeps
 * global state, nothing allocates after a panel or canvas is made. Handles are opaque and
 * every argument a plain C type. */
#ifndef EPD_CORE_H
#define EPD_CORE_H

#include <stddef.h>
#include <stdint.h>

#include "epd_bus.h"
#include "epd_progress.h"

#ifdef __cplusplus
extern "C" {
#endif
#ifdef __GNUC__
#pragma GCC visibility push(default) /* the library exports what this header declares */
#endif

/* ---- Version ---- */

/* The version of this header. A program built against 1.x runs with any library 1.y where
 * y >= x; the major number changes only when that stops being true. */
#define EPD_VERSION_MAJOR 1
#define EPD_VERSION_MINOR 0
#define EPD_VERSION_PATCH 0
#define EPD_VERSION_NUMBER(major, minor, patch) ((major)*10000 + (minor)*100 + (patch))
#define EPD_VERSION EPD_VERSION_NUMBER(EPD_VERSION_MAJOR, EPD_VERSION_MINOR, EPD_VERSION_PATCH)

/* The version of the library running, as EPD_VERSION_NUMBER gives it (10000 for 1.0.0), and
 * as text ("1.0.0"): a program may compare it with EPD_VERSION, the one it was built with. */
uint32_t epd_version(void);
const char *epd_version_text(void);

typedef struct EpdPanel EpdPanel;
typedef struct EpdCanvas EpdCanvas;
typedef struct EpdFont EpdFont;

/* ---- Errors ---- */

#define EPD_OK 0
#define EPD_E_ARGUMENT -1      /* a null handle or pointer */
#define EPD_E_CANVAS_SIZE -2   /* a canvas of no size, too large, or not the panel's size */
#define EPD_E_OUTSIDE -3       /* a rectangle that does not lie on the canvas */
#define EPD_E_CLOSED -4        /* the panel was closed */
#define EPD_E_CHIP -5          /* the GPIO chip could not be opened */
#define EPD_E_LINE -6          /* a control line could not be claimed (another holder?) */
#define EPD_E_SPI -7           /* SPI could not be opened (not enabled? no permission?) */
#define EPD_E_BUS -8           /* a write on the bus failed: the link is lost */
#define EPD_E_NOT_ANSWERING -9 /* busy stayed high past the time limit */
#define EPD_E_BUSY_READ -10    /* the busy line could not be read */
#define EPD_E_STOPPED -11      /* a stop request ended a wait (epd_panel_request_stop) */
#define EPD_E_TOO_SOON -12     /* a full refresh sooner than the panel's least gap allows */
#define EPD_E_NO_MEMORY -13
#define EPD_E_FONT -14         /* a font that cannot be drawn with */
#define EPD_E_FILE -15         /* a file that cannot be read: missing, a folder, unreadable */
#define EPD_E_PICTURE -16      /* no PNG or JPEG picture: another format, cut short, damaged,
                                   or larger than the readers take */
#define EPD_E_OPTION -17       /* a conversion option unknown or with a bad value */
#define EPD_E_NO_SUCH_FONT -18 /* no installed font has the family asked by name */
#define EPD_E_RANGE -19        /* a value out of its range: a colour, turn, mirror, alignment
                                   or refresh not of its kind, a number past its limit */

/* One line for a person: what failed and what to check. Any int gives a text. */
const char *epd_error_text(int error);

/* Notes: what could not be shown or drawn as asked, though nothing failed. The core prints
 * nothing; a caller reads them (epd_font_notes) and tells its user, once. */
#define EPD_NOTE_RED_WAITS 0x1u   /* a partial refresh left red that changed as it was */
#define EPD_NOTE_FONT_SIZE 0x2u   /* a bitmap font loaded at a size far from the one asked */
#define EPD_NOTE_COLOUR_FONT 0x4u /* a colour font: its pictures cannot be drawn in two inks */
/* One line for a person for one note bit; "" for a value that is no single note. */
const char *epd_note_text(uint32_t note);

/* ---- Colours, turns, refreshes ---- */

/* The enums below are int-sized. The library's C++ reads them as ints, so a value a C program
 * passes outside an enum is refused (EPD_E_RANGE) rather than undefined. */
#ifdef __cplusplus
#define EPD_ENUM_OF_INT : int
#else
#define EPD_ENUM_OF_INT
#endif

typedef enum EPD_ENUM_OF_INT {
    EPD_BLACK = 0,
    EPD_WHITE = 1,
    EPD_RED = 2
} EpdColour;
/* Text background: EPD_NONE leaves what is under a glyph's blank pixels. */
#define EPD_NONE -1

/* A canvas's turn against the panel's 122 x 250 glass, clockwise. */
typedef enum EPD_ENUM_OF_INT {
    EPD_PORTRAIT = 0,   /* 122 wide, 250 high */
    EPD_LANDSCAPE = 90, /* 250 x 122 */
    EPD_PORTRAIT_FLIPPED = 180,
    EPD_LANDSCAPE_FLIPPED = 270
} EpdRotation;

typedef enum EPD_ENUM_OF_INT {
    EPD_MIRROR_NONE = 0,
    EPD_MIRROR_LEFT_RIGHT = 1,
    EPD_MIRROR_TOP_BOTTOM = 2,
    EPD_MIRROR_BOTH = 3
} EpdMirror;

typedef enum EPD_ENUM_OF_INT {
    EPD_FULL = 0,    /* three colours, about 15 s on a real panel */
    EPD_FAST = 1,    /* three colours on the short waveform, about 2 s */
    EPD_PARTIAL = 2, /* black and white only, the canvas or a rectangle of it, under 1 s;
                         red already shown stays red */
    EPD_BASE = 3     /* a full refresh that also becomes the base for partial ones */
} EpdRefresh;

/* A rectangle of a canvas: x, y its top-left pixel, in the canvas's own coordinates. Four
 * numbers that will never grow, so, unlike the other structs here, it carries no size. */
typedef struct {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
} EpdRect;

/* ---- Panels ---- */

/* Opens the panel wired as `wiring` says (NULL: epd_wiring_default) over lgpio in blocks:
 * claims its lines (reset held high, so the controller goes on as it was), opens SPI. Sends
 * nothing to the panel. When the chip, a line or SPI cannot be opened, *panel is still set:
 * a closed panel that says why (epd_panel_error, epd_panel_error_text, such as "GPIO 25
 * could not be claimed (GPIO busy)", and lgpio's code in epd_panel_bus_error), to be freed
 * with epd_panel_free as any other; NULL only when there was no memory for it. */
int epd_panel_open(const EpdWiring *wiring, EpdPanel **panel);
/* Opens a panel over a bus of the caller's (copied); its release is called at the close.
 * A wiring or bus whose size is not one a version of it had is refused (EPD_E_ARGUMENT). */
int epd_panel_open_bus(const EpdBus *bus, EpdPanel **panel);
/* Puts the panel into deep sleep (unless it sleeps already, or nothing was ever sent to it:
 * then it is left as it was; after a failure, the one last attempt) and releases the bus:
 * lines, SPI, the emulated panel. Every later call that acts on the panel or changes it, its
 * setters too, returns EPD_E_CLOSED (a panel whose open failed: that failure); the getters
 * say it is closed; epd_panel_free and epd_panel_request_stop stay safe. Returns the panel's
 * failure, or 0. */
int epd_panel_close(EpdPanel *panel);
/* Closes the panel if it is open, and frees it. NULL: nothing. */
void epd_panel_free(EpdPanel *panel);

/* Shows a canvas of the panel's size (122 x 250 before its turn) with one refresh. A partial
 * refresh covers `box` (NULL: the whole canvas), widened to whole bytes of the controller's
 * RAM, and cut to the canvas (EPD_E_OUTSIDE when nothing of it lies on the canvas). The
 * first show of a panel is at least a full one; partial refreshes keep the RAM the
 * controller compares against in step with the glass. */
int epd_panel_show(EpdPanel *panel, const EpdCanvas *canvas, EpdRefresh refresh,
                   const EpdRect *box);
/* A partial refresh of `count` boxes of the canvas with one refresh: each box widened and cut
 * as epd_panel_show's, all written before the one activation (a dashboard whose three values
 * changed refreshes once). Boxes may overlap; count 0 sends nothing. EPD_E_OUTSIDE, with
 * nothing sent, when any box lies wholly off the canvas. The refresh policy applies as for
 * any partial show: the first show, or one the policy makes full, is a full one. */
int epd_panel_show_boxes(EpdPanel *panel, const EpdCanvas *canvas, const EpdRect *boxes,
                         uint32_t count);
/* What the last show did: EPD_FULL, EPD_FAST, EPD_PARTIAL or EPD_BASE (a partial one the
 * policy made full, or the first show asked to be partial, is EPD_FULL); EPD_NO_REFRESH_YET
 * before any; a negative error for a closed panel. */
#define EPD_NO_REFRESH_YET 4
int epd_panel_last_refresh(const EpdPanel *panel);
/* The whole panel white, with one full refresh. */
int epd_panel_clear(EpdPanel *panel);
/* Deep sleep: the picture stays, the panel draws almost nothing; the next call wakes it. */
int epd_panel_sleep(EpdPanel *panel);

/* When the panel counts as not answering: a busy wait for a refresh longer than this
 * (default 60000, room for the slowest refresh of a cold panel). Any other wait, for the
 * controller to come up after a reset or to take its set-up, lasts at most
 * EPD_START_TIMEOUT_MS (or this, if less): the controller answers within milliseconds
 * there, so a missing panel is reported within about a second. */
#define EPD_START_TIMEOUT_MS 1000
int epd_panel_set_busy_timeout(EpdPanel *panel, uint32_t ms);
/* The limit of the wait that failed with EPD_E_NOT_ANSWERING, in ms; 0 before such a failure. */
uint32_t epd_panel_failed_wait_ms(const EpdPanel *panel);

/* Calls `fn` with `context` when a refresh that redraws the panel begins and when its wait
 * ends (epd_progress.h); NULL turns it off. */
int epd_panel_set_progress(EpdPanel *panel, EpdProgressFn fn, void *context);

/* The refresh policy: each 0 is off, as is the default. A partial refresh becomes a full one
 * after `full_after_partials` partial ones, or once `full_after_minutes` have passed since
 * the last full one (ghosting builds up); a full refresh sooner than `least_gap_seconds`
 * after the last one fails with EPD_E_TOO_SOON and sends nothing, and a partial one that
 * the policy would make full stays partial until the gap has passed. */
typedef struct {
    uint32_t size; /* sizeof(EpdRefreshPolicy), as epd_refresh_policy_default sets it */
    uint32_t full_after_partials;
    uint32_t full_after_minutes;
    uint32_t least_gap_seconds;
} EpdRefreshPolicy;
/* Every rule off, and `size` set: start a policy here, then set the rules wanted. */
void epd_refresh_policy_default(EpdRefreshPolicy *policy);
/* EPD_E_ARGUMENT for a policy whose size is not one a version of it had. */
int epd_panel_set_policy(EpdPanel *panel, const EpdRefreshPolicy *policy);

/* What the panel could not show as asked since it was opened (EPD_NOTE_RED_WAITS: a
 * partial refresh was asked to draw or clear red, which only a full one can), or 0. */
uint32_t epd_panel_notes(const EpdPanel *panel);

/* The panel's first failure, or 0. After a failure nothing more is sent, but one attempt to
 * put the panel to sleep (a reset pulse, then deep sleep) at the next sleep or the close;
 * every call then returns that failure. */
int epd_panel_error(const EpdPanel *panel);
/* The panel's first failure in a line for a person, with what failed and the bus's own
 * reason ("GPIO 25 could not be claimed (GPIO busy)"); a closed panel's EPD_E_CLOSED text;
 * "" while it is well. The text lives as long as the panel. */
const char *epd_panel_error_text(const EpdPanel *panel);
/* The bus's own error behind EPD_E_BUS, EPD_E_CHIP, EPD_E_LINE, EPD_E_SPI or
 * EPD_E_BUSY_READ (for the lgpio buses, lgpio's code), or 0, and its text. */
int epd_panel_bus_error(const EpdPanel *panel);
const char *epd_panel_bus_error_text(const EpdPanel *panel);

/* Asks the panel to stop waiting: a busy wait under way, or the next one, gives up within a
 * second if the panel is still busy (EPD_E_STOPPED). Safe to call from a signal handler. */
void epd_panel_request_stop(EpdPanel *panel);

/* ---- Canvases ---- */

/* The largest side of a canvas, in pixels. */
#define EPD_CANVAS_MAX_SIDE 4096

/* A white canvas of width x height pixels as it is drawn on (after its turn), with planes of
 * its own: epd_canvas_new(250, 122, EPD_LANDSCAPE, ...) is the panel seen in landscape. */
int epd_canvas_new(int32_t width, int32_t height, EpdRotation rotation, EpdCanvas **canvas);
/* A canvas over two planes of the caller's, which must hold epd_canvas_plane_bytes(width,
 * height, rotation) bytes each (plane_bytes says how many they hold) and outlive it. The
 * planes are left as they are. */
int epd_canvas_new_over(uint8_t *bw, uint8_t *red, uint32_t plane_bytes, int32_t width,
                        int32_t height, EpdRotation rotation, EpdCanvas **canvas);
/* A copy with planes of its own. */
int epd_canvas_copy(const EpdCanvas *canvas, EpdCanvas **copy);
void epd_canvas_free(EpdCanvas *canvas);

/* Bytes of each plane of a canvas: rows of whole bytes across its unturned width; 0 when the
 * size is not one a canvas can have. */
uint32_t epd_canvas_plane_bytes(int32_t width, int32_t height, EpdRotation rotation);

int32_t epd_canvas_width(const EpdCanvas *canvas);
int32_t epd_canvas_height(const EpdCanvas *canvas);
int epd_canvas_set_mirror(EpdCanvas *canvas, EpdMirror mirror);
/* The planes, as the panel takes them: rows of the unturned canvas, most significant bit
 * leftmost; black/white plane bit 0 black, red plane bit 0 red. */
const uint8_t *epd_canvas_bw(const EpdCanvas *canvas);
const uint8_t *epd_canvas_red(const EpdCanvas *canvas);
/* The colour at (x, y): EPD_BLACK, EPD_WHITE, EPD_RED; outside the canvas EPD_E_OUTSIDE. */
int epd_canvas_get(const EpdCanvas *canvas, int32_t x, int32_t y);

/* Drawing. Coordinates are canvas pixels, x right and y down, from -32768 to 32767; what
 * falls off the canvas is cut. Shapes land exactly on the coordinates given. A thickness
 * grows around the line (a square of side 2 x thickness - 1 at each of its points). */
int epd_canvas_clear(EpdCanvas *canvas, EpdColour colour);
int epd_canvas_pixel(EpdCanvas *canvas, int32_t x, int32_t y, EpdColour colour);
int epd_canvas_line(EpdCanvas *canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                    EpdColour colour, uint32_t thickness, int dotted);
/* Corners (x0, y0) and (x1, y1), both inside the rectangle: outlined or filled. */
int epd_canvas_rectangle(EpdCanvas *canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                         EpdColour colour, int filled, uint32_t thickness);
int epd_canvas_circle(EpdCanvas *canvas, int32_t xc, int32_t yc, uint32_t radius,
                      EpdColour colour, int filled, uint32_t thickness);

/* Another canvas drawn at (x, y): its white pixels cover what is under them when `opaque`,
 * and leave it as it was when not. The two may differ in size and turn, but not share
 * planes (EPD_E_ARGUMENT). */
int epd_canvas_draw(EpdCanvas *canvas, int32_t x, int32_t y, const EpdCanvas *source,
                    int opaque);

/* ---- Text ---- */

/* The built-in fonts by their height: 8, 12, 16, 20 or 24 pixels (else NULL). Each has ASCII
 * and the Latin-1 letters and signs, every character one cell of the font's width. */
const EpdFont *epd_font(int height);

/* A font from a file at a pixel size (1 to EPD_FONT_MAX_SIZE): TrueType, OpenType, or a
 * bitmap font FreeType reads (PCF, BDF; at its size nearest to pixel_size). It draws
 * wherever a built-in font does, 1-bit, with the pixels Pillow draws into a mode "1" image
 * with the same font and size; text is shaped by HarfBuzz (kerning, ligatures, Arabic,
 * Devanagari) and laid out in bidi order. EPD_E_FILE for a file that is missing or may
 * not be read, EPD_E_FONT for one that is no font (a directory, a FIFO, a malformed file).
 * A loaded font is used by one thread at a time.
 * `path` may also name a font: a string that contains a '/', names something that exists or
 * ends as a font file's name does (".ttf", ".otf", ".pcf.gz", ...) is a path, anything else a
 * fontconfig pattern ("DejaVu Sans", "DejaVu Sans:bold", "monospace"). A pattern whose best
 * match is of another family than the one asked (case aside) is EPD_E_NO_SUCH_FONT, never a
 * stand-in; a generic family (sans-serif, serif, monospace) takes what it maps to. */
#define EPD_FONT_MAX_SIZE 1024
int epd_font_load(const char *path, int32_t pixel_size, EpdFont **font);
/* The same from a font file's bytes in memory (copied). */
int epd_font_load_memory(const void *data, size_t size, int32_t pixel_size, EpdFont **font);
/* Frees a loaded font; NULL and the built-in fonts: nothing. */
void epd_font_free(EpdFont *font);
/* Characters a loaded font lacks are taken from `fallback` (a loaded font, which may have
 * a fallback of its own: a chain), which must outlive it; NULL ends the chain here. A
 * chain that would come back to a font, or a built-in font in it, is refused. */
int epd_font_set_fallback(EpdFont *font, const EpdFont *fallback);
/* 1 for a loaded font, 0 for a built-in one, or a negative error. */
int epd_font_is_loaded(const EpdFont *font);

/* What a loaded font cannot draw as it was asked, though it loaded (EPD_NOTE_... bits, 0
 * for none and for the built-in fonts). */
uint32_t epd_font_notes(const EpdFont *font);

/* A built-in font's cell; a loaded font's widest advance and its distance from one
 * baseline to the next, in pixels. */
int32_t epd_font_width(const EpdFont *font);
int32_t epd_font_height(const EpdFont *font);

typedef enum EPD_ENUM_OF_INT {
    EPD_ALIGN_LEFT = 0,
    EPD_ALIGN_CENTRE = 1,
    EPD_ALIGN_RIGHT = 2
} EpdAlign;

/* Text is UTF-8 of `length` bytes (-1: up to its zero byte). (x, y) is the top-left pixel
 * of a built-in font's first cell; for a loaded font, the line's left end at the ascender
 * (Pillow's "la" anchor). Background EPD_NONE, or a colour for the cells' blank pixels (a
 * loaded font's line: its advance across, a line high). */
/* One line, never wrapped: cells past the canvas's edge are cut. */
int epd_canvas_text(EpdCanvas *canvas, int32_t x, int32_t y, const char *text, int32_t length,
                    const EpdFont *font, EpdColour ink, int background);
/* One line in the box from x over box_width pixels, aligned; cut to whole cells (graphemes)
 * at its right. */
int epd_canvas_text_aligned(EpdCanvas *canvas, int32_t x, int32_t y, int32_t box_width,
                            EpdAlign align, const char *text, int32_t length,
                            const EpdFont *font, EpdColour ink, int background);
/* Word-wrapped into the box; returns how many bytes of the text it laid out (all of them when
 * it fitted), so the rest can go on elsewhere, or a negative error. */
int32_t epd_canvas_text_wrapped(EpdCanvas *canvas, int32_t x, int32_t y, int32_t box_width,
                                int32_t box_height, EpdAlign align, const char *text,
                                int32_t length, const EpdFont *font, EpdColour ink,
                                int background);
/* The width of the text in pixels: its cells, or a loaded font's advance. */
int32_t epd_text_width(const char *text, int32_t length, const EpdFont *font);
/* The box of the pixels the text inks on one line drawn at (0, 0) (width 0: none). */
int epd_text_bounds(const char *text, int32_t length, const EpdFont *font, EpdRect *ink);

/* What a text call did. The caller sets `size` (epd_text_result_init); the call fills the
 * fields that lie within it. */
typedef struct {
    uint32_t size;   /* sizeof(EpdTextResult), as epd_text_result_init sets it */
    int32_t width;   /* the widest line laid out, in pixels (its advance) */
    int32_t lines;   /* lines laid out */
    int32_t used;    /* bytes of the text laid out; the rest did not fit */
    int32_t missing; /* characters no font of the chain has, drawn as boxes */
    int32_t cut;     /* 1 when anything did not fit: a line cut short, text left over, or
                         a line without a box running off the canvas */
} EpdTextResult;
/* Every field 0, and `size` set: a result ready for epd_canvas_text_box. */
void epd_text_result_init(EpdTextResult *result);

/* flags: a cut line ends with an ellipsis ("…", or "..." where no font has one). */
#define EPD_TEXT_ELLIPSIS 1u

/* Every text call in one, saying what it did in `result` (NULL: not said; one whose size is
 * not one a version of it had: EPD_E_ARGUMENT, and nothing drawn). box_height 0 is
 * one line: in the box from x over box_width pixels, aligned, cut at a character (grapheme)
 * boundary when too wide, or with box_width below zero no box (the line runs on; with
 * EPD_TEXT_ELLIPSIS the canvas's edge is the box). box_height above zero wraps the text into
 * the box at spaces, dashes and hyphens and between ideographs (a built-in font: at spaces,
 * as epd_canvas_text_wrapped). */
int epd_canvas_text_box(EpdCanvas *canvas, int32_t x, int32_t y, int32_t box_width,
                        int32_t box_height, EpdAlign align, uint32_t flags, const char *text,
                        int32_t length, const EpdFont *font, EpdColour ink, int background,
                        EpdTextResult *result);

#ifdef __GNUC__
#pragma GCC visibility pop
#endif
#ifdef __cplusplus
}
#endif

#endif
