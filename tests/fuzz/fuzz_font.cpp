// Fuzzes the font loader with font files from memory, and the text layout with what loads:
// the input is a pixel size, a text's length, the text (UTF-8 or not) and the font file's
// bytes. A font either loads or is refused with EPD_E_FONT; one that loads draws the
// input's text and a line of many scripts on one line, cut with an ellipsis, and wrapped,
// and what each call says it did must hold together.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "epd_core.h"

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "font fuzz: %s\n", what);
    std::abort();
}

void check(const EpdTextResult &r, int32_t length)
{
    if (r.width < 0 || r.lines < 0 || r.missing < 0 || r.used < 0 || r.used > length) {
        fail("a text call said something impossible");
    }
    if (r.cut != 0 && r.cut != 1) fail("cut is neither 0 nor 1");
}

void draw(EpdCanvas *canvas, const EpdFont *font, const char *text, int32_t length)
{
    EpdTextResult r;
    epd_text_result_init(&r);
    if (epd_canvas_text_box(canvas, 3, -4, -1, 0, EPD_ALIGN_LEFT, 0, text, length, font, EPD_BLACK,
                            EPD_NONE, &r) != EPD_OK) {
        return;  // out of memory is the one failure a drawable font may give
    }
    check(r, length);
    if (epd_canvas_text_box(canvas, 0, 20, 60, 0, EPD_ALIGN_CENTRE, EPD_TEXT_ELLIPSIS, text, length,
                            font, EPD_RED, EPD_WHITE, &r) == EPD_OK) {
        check(r, length);
        if (r.lines > 1) fail("one line laid out as several");
    }
    if (epd_canvas_text_box(canvas, 5, 40, 90, 60, EPD_ALIGN_RIGHT, EPD_TEXT_ELLIPSIS, text, length,
                            font, EPD_BLACK, EPD_NONE, &r) == EPD_OK) {
        check(r, length);
    }
    EpdRect ink;
    if (epd_text_bounds(text, length, font, &ink) == EPD_OK && (ink.width < 0 || ink.height < 0)) {
        fail("an ink box of negative size");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    const int32_t pixel_size = 1 + data[0] % 96;
    const size_t text_length = data[1] < size - 2 ? data[1] : size - 2;
    const char *text = reinterpret_cast<const char *>(data + 2);
    const uint8_t *file = data + 2 + text_length;
    const size_t file_size = size - 2 - text_length;

    EpdFont *font = nullptr;
    const int loaded = epd_font_load_memory(file, file_size, pixel_size, &font);
    if (loaded != EPD_OK) {
        if (font != nullptr) fail("a refused font was handed out");
        if (loaded != EPD_E_FONT && loaded != EPD_E_NO_MEMORY) fail("refused with an unexpected code");
        return 0;
    }
    if (epd_font_height(font) <= 0) fail("a font of no line height");
    EpdCanvas *canvas = nullptr;
    if (epd_canvas_new(120, 90, EPD_LANDSCAPE, &canvas) != EPD_OK) fail("no canvas");
    draw(canvas, font, text, (int32_t)text_length);
    static const char kScripts[] = "Ag fi – °C € Ωμ Жж مرحبا नमस्ते שלום 漢字 e\u0301 \U0001F600";
    draw(canvas, font, kScripts, (int32_t)sizeof kScripts - 1);
    // The font as its own fallback's fallback is refused; a second font behind it is not.
    EpdFont *second = nullptr;
    if (epd_font_load_memory(file, file_size, pixel_size + 3, &second) == EPD_OK) {
        if (epd_font_set_fallback(font, second) != EPD_OK) fail("a fallback refused");
        if (epd_font_set_fallback(second, font) != EPD_E_ARGUMENT) fail("a loop allowed");
        draw(canvas, font, kScripts, (int32_t)sizeof kScripts - 1);
        epd_font_free(second);
    }
    epd_canvas_free(canvas);
    epd_font_free(font);
    return 0;
}
