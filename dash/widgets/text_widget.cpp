// Text from a template, wrapped into the box or on one line, aligned, with an ellipsis
// where it is cut.
#include "widget_types.h"

namespace epd_dash {

// Puts one string into a widget's box with the alignment and ellipsis of its spec. TextWidget
// chooses the string, either text pushed to its slot or its filled template, and the clock and
// value widgets use the same helper with wrapping off.
void draw_text_in_box(epd::Canvas &box, const WidgetSpec &spec, const EpdFont *font, const std::string &text,
                      epd::Colour ink, bool wrap)
{
    // The height is passed on only if wrapping is wanted and two lines fit: with a font 16 high, a
    // box of 32 wraps and one of 31 gets 0.
    epd::TextBox where;
    where.width = spec.width;
    where.height = wrap && spec.height >= 2 * epd_font_height(font) ? spec.height : 0;
    where.align = static_cast<epd::Align>(spec.align);
    where.ellipsis = spec.ellipsis;
    const epd::Font &f = *font;
    box.text(where, text, f, ink);
}

namespace {

class TextWidget : public Widget {
public:
    TextWidget(const WidgetSpec &spec, const EpdFont *font) : Widget(spec), font_(font) {}
    void draw(epd::Canvas &box, const DrawContext &context) override
    {
        // Pushed text replaces the template entirely; the template is filled only while the slot
        // has none.
        const std::string *pushed = spec_.slot.empty() ? nullptr : context.values.slot(spec_.slot);
        draw_text_in_box(box, spec_, font_, pushed ? *pushed : fill_template(spec_.text, context.values),
                         colour_of(spec_.colour), spec_.wrap);
    }

private:
    const EpdFont *font_;
};

}  // namespace

std::unique_ptr<Widget> make_text_widget(const WidgetSpec &spec, FontBook &fonts, std::string &why)
{
    const EpdFont *font = fonts.get(spec.font, spec.size, why);
    return font ? std::make_unique<TextWidget>(spec, font) : nullptr;
}

}  // namespace epd_dash
