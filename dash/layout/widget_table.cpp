/*
 * Turns one widget's TOML table into a WidgetSpec and appends it to the layout. read_widget takes
 * the keys shared by the widgets, then read_widget_keys switches on the type and reads the rest
 * through small helpers. Problems are gathered in the errors vector instead of stopping at the
 * first, so one pass can report several. A value that comes back empty leaves what the spec
 * already held, so defaults must be set before a key is read.
 */
#include "layout_tables.h"

#include "table_reader.h"

namespace epd_dash {

namespace {

// choice() gives an index into these lists, and read_widget and read_text_keys cast it straight to
// Ink or TextAlign. The order here must therefore follow the enumerators: index 2 is "red" for Ink
// and "right" for TextAlign.
const std::vector<std::string> kInks = {"black", "white", "red"};
const std::vector<std::string> kAligns = {"left", "centre", "right"};
// In the order of WidgetType.
const std::vector<std::string> kWidgetTypes = {"text", "clock", "value", "bar", "chart", "picture",
                                               "qr", "rule", "calendar", "agenda"};
constexpr int64_t kLargestCoordinate = 250;

// A missing key and a bad address both give nullopt; the bad one also records the parser's reason
// at the key's place.
std::optional<Address> read_address(TableReader &r, const std::string &key, bool required)
{
    const std::optional<std::string> text = r.string(key, required);
    if (!text) return std::nullopt;
    Address a;
    std::string why;
    if (!parse_address(*text, a, why)) {
        r.error(r.place(key), why);
        return std::nullopt;
    }
    return a;
}

void read_template(TableReader &r, const std::string &key, bool required, Template &out)
{
    const std::optional<std::string> text = r.string(key, required);
    if (!text) return;
    std::string why;
    if (!parse_template(*text, out, why)) r.error(r.place(key), "'" + key + "': " + why);
}

// Width and height begin at 1 where x and y begin at 0, so a box without area is out of range.
void read_box(TableReader &r, WidgetSpec &w)
{
    if (auto v = r.integer("x", 0, kLargestCoordinate, true)) w.x = int32_t(*v);
    if (auto v = r.integer("y", 0, kLargestCoordinate, true)) w.y = int32_t(*v);
    if (auto v = r.integer("width", 1, kLargestCoordinate, true)) w.width = int32_t(*v);
    if (auto v = r.integer("height", 1, kLargestCoordinate, true)) w.height = int32_t(*v);
}

void read_text_keys(TableReader &r, WidgetSpec &w)
{
    if (auto v = r.string("font")) w.font = *v;
    if (auto v = r.integer("size", 1, 200)) w.size = int32_t(*v);
    if (auto v = r.choice("align", kAligns)) w.align = TextAlign(*v);
}

// The finite bounds take nearly every double yet leave the infinities out of range.
void read_warnings(TableReader &r, WidgetSpec &w)
{
    if (auto v = r.number("warn_above", -1e300, 1e300)) w.warn_above = *v;
    if (auto v = r.number("warn_below", -1e300, 1e300)) w.warn_below = *v;
}

void read_range(TableReader &r, WidgetSpec &w)
{
    if (auto v = r.number("min", -1e300, 1e300)) w.min = *v;
    if (auto v = r.number("max", -1e300, 1e300)) w.max = *v;
    // Runs after both reads so that it also sees values preset by the caller. A bar starts with 0
    // and 100, so "min = 120" alone fails here, since 120 < 100 is false. Equal ends fail too, and
    // with only one end set there is nothing to compare.
    if (w.min && w.max && !(*w.min < *w.max)) r.error(r.place("max"), "'max' must be above 'min'");
}

void read_widget_keys(TableReader &r, WidgetSpec &w)
{
    switch (w.type) {
    case WidgetType::Text:
        read_text_keys(r, w);
        read_template(r, "text", true, w.text);
        if (auto v = r.boolean("wrap")) w.wrap = *v;
        if (auto v = r.boolean("ellipsis")) w.ellipsis = *v;
        if (auto v = r.string("slot")) w.slot = *v;
        break;
    case WidgetType::Clock:
        read_text_keys(r, w);
        // Set before the read so that a clock without 'format' shows hours and minutes. An
        // explicit "" replaces it and is then reported as an error.
        w.format = "%H:%M";
        if (auto v = r.string("format")) w.format = *v;
        if (w.format.empty()) r.error(r.place("format"), "'format' is empty");
        if (auto v = r.string("locale")) w.locale = *v;
        break;
    case WidgetType::Value:
        read_text_keys(r, w);
        w.value = read_address(r, "value", true);
        if (auto v = r.string("format")) {
            w.format = *v;
            // Checked while the layout is read, so a mistake shows up with its place in the file
            // rather than when a value is drawn.
            if (!valid_number_spec(w.format)) r.error(r.place("format"), "'format' is no number format (such as .1f or 3d)");
        }
        if (auto v = r.string("unit")) w.unit = *v;
        read_warnings(r, w);
        break;
    case WidgetType::Bar:
        w.value = read_address(r, "value", true);
        w.min = 0;
        w.max = 100;
        read_range(r, w);
        read_warnings(r, w);
        break;
    case WidgetType::Chart:
        w.value = read_address(r, "value", true);
        // A chart has no preset range: an end stays unset unless the layout gives it, whereas a
        // bar falls back to 0 to 100.
        w.min.reset();
        w.max.reset();
        read_range(r, w);
        read_warnings(r, w);
        if (auto v = r.integer("points", 2, 4096)) w.points = uint32_t(*v);
        break;
    case WidgetType::Picture:
        if (auto v = r.string("path")) w.path = *v;
        if (auto v = r.string("source")) w.source = *v;
        // Equal means both are empty or both are given, and either case is an error. An empty
        // string counts as not given.
        if (w.path.empty() == w.source.empty()) {
            r.error(r.place(), "a picture needs 'path' (a file) or 'source' (a source's picture), one of them");
        }
        if (auto v = r.string("options")) w.options = *v;
        break;
    case WidgetType::Qr:
        read_template(r, "text", true, w.text);
        // The index picks the letter from a string in the same order as the list: "Q" is index 2,
        // and "LMQH"[2] is 'Q'. Change both together.
        if (auto v = r.choice("level", {"L", "M", "Q", "H"})) w.level = "LMQH"[*v];
        break;
    case WidgetType::Rule:
        if (auto v = r.integer("thickness", 1, 16)) w.thickness = uint32_t(*v);
        if (auto v = r.boolean("dotted")) w.dotted = *v;
        break;
    case WidgetType::Calendar:
        read_text_keys(r, w);
        if (auto v = r.string("locale")) w.locale = *v;
        break;
    case WidgetType::Agenda:
        read_text_keys(r, w);
        if (auto v = r.string("source", true)) w.source = *v;
        if (auto v = r.integer("days", 1, 366)) w.days = uint32_t(*v);
        if (auto v = r.integer("max_events", 1, 100)) w.max_events = uint32_t(*v);
        if (auto v = r.string("locale")) w.locale = *v;
        break;
    }
}

}  // namespace

void read_widget(const toml::table &table, size_t index, Layout &layout, std::vector<LayoutError> &errors)
{
    WidgetSpec w;
    w.at = place_of(table);
    // Counted from 1 for the reader of the message: index 2 of type clock becomes "widget 3
    // (clock)". The type is added only when it is a string, as this runs before it is checked.
    std::string what = "widget " + std::to_string(index + 1);
    if (const toml::node *t = table.get("type"); t && t->is_string()) what += " (" + *t->value<std::string>() + ")";
    TableReader r(table, what, errors);
    const std::optional<size_t> type = r.choice("type", kWidgetTypes);
    if (!r.has("type")) r.error(r.place(), "'type' is missing (text, clock, value, bar, chart, picture, qr, rule, calendar or agenda)");
    if (auto v = r.string("name")) {
        w.name = *v;
        if (!valid_name(w.name)) r.error(r.place("name"), "'name' must be 1 to 64 letters, digits, _ or -");
    }
    read_box(r, w);
    if (auto v = r.choice("colour", kInks)) w.colour = Ink(*v);
    if (auto v = r.choice("background", kInks)) w.background = Ink(*v);
    if (type) {
        w.type = WidgetType(*type);
        read_widget_keys(r, w);
    }
    r.finish();
    // A widget with a known type is kept even when other keys had errors, so the errors vector,
    // not the widget count, tells whether the layout is good.
    if (type) layout.widgets.push_back(w);
}

}  // namespace epd_dash
