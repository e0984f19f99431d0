// Where the clock's characters go on the base picture, and the pixels that show a time:
// a window's worth for a span of cells, or the whole base picture with the time drawn in.
#pragma once

#include <stdint.h>

#include "epd_core.h"

// A cell is one 32 x 64 digit or colon image (Num, gImage_numdot): 32 picture columns of
// 8 bytes, bit k of a column (most significant first) on picture row kClockCellTop + k.
constexpr uint32_t kClockCellColumns = 32;
constexpr uint32_t kClockCellRows = 64;
constexpr uint32_t kClockCellRowBytes = kClockCellRows / 8;
constexpr uint32_t kClockCellTop = 26;
// Neighbouring cells overlap by their five blank columns.
constexpr uint32_t kClockCellPitch = 27;
constexpr int kClockMaxCells = 8;
constexpr uint32_t kClockMaxSpanColumns = (kClockMaxCells - 1) * kClockCellPitch + kClockCellColumns;

struct ClockLayout {
    int cells;              // 8 for hh:mm:ss, 5 for hh:mm
    uint32_t first_column;  // picture column of cell 0
    // With a font of the user's, the time is text in it, centred in the face: the columns
    // all eight cells take (kClockFaceColumns from kClockFaceColumn), the cells' rows.
    const EpdFont *font;  // null: the digit cells
    EpdCanvas *face;      // the face as the time is drawn on it, anew each time
    int32_t text_y;       // where the font's line goes (its ascender) on the face
};

constexpr uint32_t kClockFaceColumn = 15;
constexpr uint32_t kClockFaceColumns = kClockMaxSpanColumns;

const ClockLayout *clock_layout(bool minutes);

// A face with the time in `font`, centred: false when the longest time of the mode does
// not fit it or no canvas could be made. clock_font_layout_free gives the face back.
bool clock_font_layout(bool minutes, const EpdFont *font, ClockLayout *layout);
void clock_font_layout_free(ClockLayout *layout);
// The largest pixel size (at most 64) at which the font's times fit the face, from a
// font file; 0 when none does, a negative EPD_E_... code when the file cannot be used.
int32_t clock_font_largest_size(const char *path, bool minutes);

uint32_t clock_cell_column(const ClockLayout *layout, int cell);
// The cell image of a character: a digit's, the colon's, or a blank one for any other.
const uint8_t *clock_cell_image(char c);
// With a font: the face with `text` drawn on it (kClockFaceColumns x kClockCellRows, at
// picture column kClockFaceColumn, row kClockCellTop).
const EpdCanvas *clock_face_drawn(const ClockLayout *layout, const char *text);

// The base picture's black/white plane with `text` drawn into its cells, in the assets'
// layout (16 bytes a picture column, bit k of a column on picture row k).
void clock_picture(const ClockLayout *layout, const char *text, uint8_t *plane);
