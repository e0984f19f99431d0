// The built-in fonts as the core hands them out.
#include "epd_canvas_internal.h"

namespace {

const EpdFont kFonts[] = {{{Font8_Table, 5, 8}},
                          {{Font12_Table, 7, 12}},
                          {{Font16_Table, 11, 16}},
                          {{Font20_Table, 14, 20}},
                          {{Font24_Table, 17, 24}}};

}  // namespace

const EpdFont *epd_font(int height)
{
    for (const EpdFont &font : kFonts) {
        if (font.cells.height == height) {
            return &font;
        }
    }
    return nullptr;
}

int32_t epd_font_width(const EpdFont *font)
{
    return font == nullptr ? EPD_E_ARGUMENT : font->cells.width;
}

int32_t epd_font_height(const EpdFont *font)
{
    return font == nullptr ? EPD_E_ARGUMENT : font->cells.height;
}

int32_t epd_text_width(const char *text, int32_t length, const EpdFont *font)
{
    if (text == nullptr || font == nullptr) {
        return EPD_E_ARGUMENT;
    }
    const uint32_t width = gui_text_width(text, length < 0 ? GUI_TEXT_ALL : (uint32_t)length, &font->cells);
    return width > 0x7FFFFFFF ? 0x7FFFFFFF : (int32_t)width;
}
