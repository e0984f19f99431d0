// The clock's face. The frame of the base picture leaves columns 10-239 clear on rows
// 25-90; cells at rows 26-89 are the only byte-aligned place where 64 rows fit. Eight
// cells (hh:mm:ss) take 7 * 27 + 32 = 221 columns, placed at 15-235 so that their ink
// (20-230) sits centred in the frame; five (hh:mm) take 140, at 55-194. A time in a font
// of the user's is drawn centred in the columns of all eight cells.
#include "clock_face.h"

#include <string.h>

#include "images.h"

namespace {

// A picture plane: 250 columns of 16 bytes, bit k of a column on picture row k.
constexpr uint32_t kRowBytes = 16;
constexpr uint32_t kPlaneBytes = 250 * kRowBytes;

const ClockLayout kSeconds = {8, 15, nullptr, nullptr, 0};
const ClockLayout kMinutes = {5, 55, nullptr, nullptr, 0};

// The widest times a mode shows: every digit in every place, one after the other.
bool times_fit(bool minutes, const EpdFont *font)
{
    for (char d = '0'; d <= '9'; d++) {
        char text[9] = {d, d, ':', d, d, ':', d, d, 0};
        text[minutes ? 5 : 8] = 0;
        if (epd_text_width(text, -1, font) > int32_t(kClockFaceColumns)) {
            return false;
        }
    }
    return true;
}

// The face's text drawn: the time centred across by its advance, and down by the ink of
// every character a time has, so that the digits stand still as they change.
void draw_face(const ClockLayout *layout, const char *text)
{
    epd_canvas_clear(layout->face, EPD_WHITE);
    epd_canvas_text_aligned(layout->face, 0, layout->text_y, int32_t(kClockFaceColumns),
                            EPD_ALIGN_CENTRE, text, -1, layout->font, EPD_BLACK, EPD_NONE);
}

bool face_ink(const ClockLayout *layout, uint32_t column, uint32_t row)
{
    return epd_canvas_get(layout->face, int32_t(column), int32_t(row)) == EPD_BLACK;
}

}  // namespace

const uint8_t *clock_cell_image(char c)
{
    if (c == ':') {
        return gImage_numdot;
    }
    if (c < '0' || c > '9') {
        return gImage_white;
    }
    return Num + kClockCellColumns * kClockCellRowBytes * uint32_t(c - '0');
}

namespace {

bool cell_ink(const uint8_t *image, uint32_t column, uint32_t row)
{
    return !((image[column * kClockCellRowBytes + row / 8] >> (7 - row % 8)) & 1);
}

}  // namespace

const ClockLayout *clock_layout(bool minutes) { return minutes ? &kMinutes : &kSeconds; }

bool clock_font_layout(bool minutes, const EpdFont *font, ClockLayout *layout)
{
    *layout = *clock_layout(minutes);
    EpdRect ink;
    if (!times_fit(minutes, font) || epd_text_bounds("0123456789:", -1, font, &ink) != EPD_OK ||
        ink.height > int32_t(kClockCellRows)) {
        return false;
    }
    layout->font = font;
    layout->text_y = (int32_t(kClockCellRows) - ink.height) / 2 - ink.y;
    return epd_canvas_new(int32_t(kClockFaceColumns), int32_t(kClockCellRows), EPD_PORTRAIT,
                          &layout->face) == EPD_OK;
}

void clock_font_layout_free(ClockLayout *layout)
{
    epd_canvas_free(layout->face);
    layout->face = nullptr;
}

int32_t clock_font_largest_size(const char *path, bool minutes)
{
    for (int32_t size = 64; size >= 6; size--) {
        EpdFont *font = nullptr;
        const int loaded = epd_font_load(path, size, &font);
        if (loaded != EPD_OK) {
            return loaded;
        }
        ClockLayout layout;
        const bool fits = clock_font_layout(minutes, font, &layout);
        clock_font_layout_free(&layout);
        epd_font_free(font);
        if (fits) {
            return size;
        }
    }
    return 0;
}

const EpdCanvas *clock_face_drawn(const ClockLayout *layout, const char *text)
{
    draw_face(layout, text);
    return layout->face;
}

uint32_t clock_cell_column(const ClockLayout *layout, int cell)
{
    return layout->first_column + kClockCellPitch * uint32_t(cell);
}

void clock_picture(const ClockLayout *layout, const char *text, uint8_t *plane)
{
    memcpy(plane, gImage_basemap0, kPlaneBytes);
    if (layout->font != nullptr) {
        draw_face(layout, text);
        for (uint32_t cx = 0; cx < kClockFaceColumns; cx++) {
            uint8_t *column = plane + (kClockFaceColumn + cx) * kRowBytes;
            for (uint32_t cy = 0; cy < kClockCellRows; cy++) {
                if (face_ink(layout, cx, cy)) {
                    const uint32_t row = kClockCellTop + cy;
                    column[row / 8] &= uint8_t(~(0x80u >> (row % 8)));
                }
            }
        }
        return;
    }
    for (int cell = 0; cell < layout->cells; cell++) {
        const uint8_t *image = clock_cell_image(text[cell]);
        for (uint32_t cx = 0; cx < kClockCellColumns; cx++) {
            uint8_t *column = plane + (clock_cell_column(layout, cell) + cx) * kRowBytes;
            for (uint32_t cy = 0; cy < kClockCellRows; cy++) {
                if (cell_ink(image, cx, cy)) {
                    const uint32_t row = kClockCellTop + cy;
                    column[row / 8] &= uint8_t(~(0x80u >> (row % 8)));
                }
            }
        }
    }
}
