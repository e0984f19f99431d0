/* Pictures for canvases: a PNG or JPEG file, or pixels in memory, converted to the panel's
 * three colours at a size of the caller's, and drawn onto a canvas of any turn and mirror
 * beside text and shapes.
 *
 *   EpdPicture *photo;
 *   char why[160];
 *   if (epd_picture_load("cat.jpg", 120, 122, "--crop", &photo, why, sizeof why) < 0) ...
 *   epd_canvas_picture(canvas, 0, 0, photo);              upright on the canvas
 *   epd_canvas_text(canvas, 126, 10, "Chelsea", -1, epd_font(16), EPD_BLACK, EPD_NONE);
 *   epd_picture_free(photo);
 *
 * Options are a text in img2epd's own words, parsed by the same parser, so each means what it
 * means there: "--crop --dither fs --red none --contrast 1.2 --rotate 90" (NULL or "" for the
 * defaults; see img2epd --help). New options join the text without changing these calls.
 *
 * Errors are the core's: EPD_E_FILE (the file cannot be read), EPD_E_PICTURE (no readable
 * PNG or JPEG), EPD_E_OPTION, EPD_E_CANVAS_SIZE (a size of more than EPD_CANVAS_MAX_SIDE, or
 * below 0), EPD_E_ARGUMENT, EPD_E_NO_MEMORY. Where a call takes `why` (which may be NULL),
 * it gets one line for a person on failure, cut to `why_size` bytes with its zero, naming the
 * file or option ("cat.jpg: truncated JPEG: ..."). Nothing prints; a picture allocates when it
 * is made and not after. */
#ifndef EPD_PICTURE_H
#define EPD_PICTURE_H

#include <stdint.h>

#include "epd_core.h"

#ifdef __cplusplus
extern "C" {
#endif
#ifdef __GNUC__
#pragma GCC visibility push(default) /* the library exports what this header declares */
#endif

typedef struct EpdPicture EpdPicture;

/* Pixels in memory, 8 bits a channel, rows top first, each `stride` bytes apart. RGBA has
 * straight (not premultiplied) alpha; transparency shows white. */
typedef enum EPD_ENUM_OF_INT {
    EPD_PIXELS_GREY = 1,
    EPD_PIXELS_RGB = 3,
    EPD_PIXELS_RGBA = 4
} EpdPixelFormat;

/* A picture of width x height pixels from a PNG or JPEG file ("-": standard input), turned as
 * its EXIF orientation says, fitted (or with "--crop" cropped) to that size and reduced to
 * black, white and red. A size of 0 x 0 is the panel's: 250 x 122, or 122 x 250 with
 * "--portrait" (which a given size refuses); one side 0 follows the picture's shape. */
int epd_picture_load(const char *path, int32_t width, int32_t height, const char *options,
                     EpdPicture **picture, char *why, uint32_t why_size);

/* The same from pixels in memory: pixel_width x pixel_height pixels in `format`. */
int epd_picture_from_pixels(const uint8_t *pixels, int32_t pixel_width, int32_t pixel_height,
                            int32_t stride, EpdPixelFormat format, int32_t width,
                            int32_t height, const char *options, EpdPicture **picture,
                            char *why, uint32_t why_size);

void epd_picture_free(EpdPicture *picture);

int32_t epd_picture_width(const EpdPicture *picture);
int32_t epd_picture_height(const EpdPicture *picture);
/* The colour at (x, y): EPD_BLACK, EPD_WHITE, EPD_RED; outside the picture EPD_E_OUTSIDE. */
int epd_picture_get(const EpdPicture *picture, int32_t x, int32_t y);
/* A warning of the conversion for a person, or "" for none: a result with almost no ink from
 * a picture that has some, with the option that would keep it. */
const char *epd_picture_note(const EpdPicture *picture);

/* The picture drawn upright at (x, y) of the canvas, as seen in its turn and mirror, white
 * included; what falls off the canvas is cut. */
int epd_canvas_picture(EpdCanvas *canvas, int32_t x, int32_t y, const EpdPicture *picture);

/* Pixels in memory converted straight into two planes of a canvas's layout: the planes of a
 * canvas of width x height pixels in `rotation` (epd_canvas_plane_bytes of them each, which
 * plane_bytes must reach), showing the picture upright over all of it. */
int epd_convert_pixels(const uint8_t *pixels, int32_t pixel_width, int32_t pixel_height,
                       int32_t stride, EpdPixelFormat format, const char *options,
                       int32_t width, int32_t height, EpdRotation rotation, uint8_t *bw,
                       uint8_t *red, uint32_t plane_bytes, char *why, uint32_t why_size);

/* 0 when `options` is a valid option text, else EPD_E_OPTION with the reason in `why`. */
int epd_picture_check_options(const char *options, char *why, uint32_t why_size);

#ifdef __GNUC__
#pragma GCC visibility pop
#endif
#ifdef __cplusplus
}
#endif

#endif
