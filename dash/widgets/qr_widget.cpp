// A QR code of a template's text (libqrencode), as large as whole pixels a module allow,
// centred in the box, whose white around it is the quiet zone.
#include <qrencode.h>

#include "widget_types.h"

namespace epd_dash {

namespace {

QRecLevel level_of(char level)
{
    return level == 'L' ? QR_ECLEVEL_L : level == 'Q' ? QR_ECLEVEL_Q
                                     : level == 'H'   ? QR_ECLEVEL_H
                                                      : QR_ECLEVEL_M;
}

class QrWidget : public Widget {
public:
    using Widget::Widget;
    void draw(epd::Canvas &box, const DrawContext &context) override
    {
        problem_.clear();
        const std::string text = fill_template(spec_.text, context.values);
        QRcode *code = QRcode_encodeString8bit(text.c_str(), 0, level_of(spec_.level));
        if (!code) {
            problem_ = "the text is too long for a QR code";
            return;
        }
        // Larger modules read better than a wide quiet zone: the largest scale that leaves
        // one module of quiet zone, then as much more of it as fits, up to four.
        const int32_t side = std::min(spec_.width, spec_.height);
        int32_t scale = side / (code->width + 2);
        if (scale < 1) scale = side / code->width;
        if (scale < 1) {
            problem_ = "the QR code needs " + std::to_string(code->width) + " pixels a side, more than the box has";
            QRcode_free(code);
            return;
        }
        const int32_t size = code->width * scale;
        const int32_t x0 = (spec_.width - size) / 2, y0 = (spec_.height - size) / 2;
        const epd::Colour ink = colour_of(spec_.colour);
        for (int32_t y = 0; y < code->width; y++) {
            for (int32_t x = 0; x < code->width; x++) {
                if (code->data[y * code->width + x] & 1) {
                    box.rectangle(x0 + x * scale, y0 + y * scale, x0 + (x + 1) * scale - 1, y0 + (y + 1) * scale - 1,
                                  ink, epd::Fill::Solid);
                }
            }
        }
        QRcode_free(code);
    }
};

}  // namespace

std::unique_ptr<Widget> make_qr_widget(const WidgetSpec &spec) { return std::make_unique<QrWidget>(spec); }

}  // namespace epd_dash
