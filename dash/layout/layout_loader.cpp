// The layout file into a Layout: each table through a TableReader, then the checks that
// span tables (names, sources a widget reads, boxes on the glass, screens' widgets).
#include <set>
#include <sstream>

#include <toml++/toml.h>

#include "bounded_read.h"
#include "layout.h"
#include "mqtt_table.h"
#include "table_reader.h"

namespace epd_dash {

namespace {

const std::vector<std::string> kInks = {"black", "white", "red"};
const std::vector<std::string> kAligns = {"left", "centre", "right"};
const std::vector<std::string> kSourceTypes = {"file", "command", "http", "clock", "mqtt"};
const std::vector<std::string> kPayloads = {"auto", "text", "json", "picture"};
// In the order of WidgetType.
const std::vector<std::string> kWidgetTypes = {"text", "clock", "value", "bar", "chart", "picture",
                                               "qr", "rule", "calendar", "agenda"};
constexpr int64_t kLargestCoordinate = 250;
constexpr uint64_t kLargestLayoutBytes = 1u << 20;
constexpr double kWeek = 7 * 24 * 3600.0;

bool valid_name(const std::string &name)
{
    if (name.empty() || name.size() > 64) return false;
    for (char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) {
            return false;
        }
    }
    return true;
}

void read_panel(const toml::table &table, Layout &layout, std::vector<LayoutError> &errors)
{
    TableReader r(table, "[panel]", errors);
    PanelSettings &p = layout.panel;
    if (auto v = r.integer("rotation", 0, 270)) {
        if (*v % 90 != 0) {
            r.error(r.place("rotation"), "'rotation' must be 0, 90, 180 or 270");
        } else {
            p.rotation = int(*v);
        }
    }
    if (auto v = r.integer("full_every", 0, 100000)) p.full_every = uint32_t(*v);
    if (auto v = r.integer("full_minutes", 0, 7 * 24 * 60)) p.full_minutes = uint32_t(*v);
    if (auto v = r.integer("least_gap", 0, 24 * 3600)) p.least_gap = uint32_t(*v);
    if (auto v = r.boolean("red_waits")) p.red_waits = *v;
    r.finish();
}

void read_source(const toml::table &table, size_t index, Layout &layout, std::vector<LayoutError> &errors)
{
    SourceSpec s;
    s.at = place_of(table);
    TableReader r(table, "source " + std::to_string(index + 1), errors);
    if (auto v = r.string("name", true)) {
        s.name = *v;
        if (!valid_name(s.name)) {
            r.error(r.place("name"), "'name' must be 1 to 64 letters, digits, _ or -, not '" + s.name + "'");
        }
    }
    const std::optional<size_t> type = r.choice("type", kSourceTypes);
    if (!r.has("type")) r.error(r.place(), "'type' is missing (file, command, http, clock or mqtt)");
    if (type) s.type = SourceType(*type);
    if (s.type == SourceType::Clock) s.every = 60;
    if (auto v = r.number("every", 1, kWeek)) s.every = *v;
    if (type && s.type != SourceType::Clock) {
        if (auto v = r.choice("format", kPayloads)) s.format = Payload(*v);
        if (auto v = r.integer("max_bytes", 1, 64 << 20)) s.max_bytes = uint64_t(*v);
        if (auto v = r.integer("backoff_after", 1, 1000)) s.backoff_after = uint32_t(*v);
        if (auto v = r.number("backoff_max", 1, kWeek)) s.backoff_max = *v;
    }
    if (type && (s.type == SourceType::Command || s.type == SourceType::Http)) {
        if (auto v = r.number("timeout", 0.1, 3600)) s.timeout = *v;
    }
    if (type) {
        switch (s.type) {
        case SourceType::File:
            if (auto v = r.string("path", true)) s.path = *v;
            break;
        case SourceType::Command: {
            bool array = false;
            if (auto v = r.strings("run", &array)) {
                if (v->empty() || (*v)[0].empty()) {
                    r.error(r.place("run"), "'run' names no program");
                } else {
                    s.run = array ? *v : std::vector<std::string>{"/bin/sh", "-c", (*v)[0]};
                }
            } else if (!r.has("run")) {
                r.error(r.place(), "'run' is missing (a command line, or an array of its words)");
            }
            break;
        }
        case SourceType::Http:
            if (auto v = r.string("url", true)) {
                s.url = *v;
                if (s.url.rfind("http://", 0) != 0 && s.url.rfind("https://", 0) != 0) {
                    r.error(r.place("url"), "'url' must start with http:// or https://");
                }
            }
            if (const toml::node *h = r.node("headers")) {
                if (!h->is_table()) {
                    r.error(r.place("headers"), "'headers' must be a table of strings");
                } else {
                    for (auto &&[k, v] : *h->as_table()) {
                        if (!v.is_string()) {
                            r.error(place_of(v), "header '" + std::string(k.str()) + "' must be a string");
                        } else {
                            s.headers[std::string(k.str())] = *v.value<std::string>();
                        }
                    }
                }
            }
            break;
        case SourceType::Clock: break;
        case SourceType::Mqtt:
            if (auto v = r.string("topic", true)) {
                s.topic = *v;
                if (!valid_topic_filter(s.topic)) {
                    r.error(r.place("topic"), "'topic' is no topic filter ('+' and '#' stand alone in their level, '#' last)");
                }
            }
            break;
        }
    }
    r.finish();
    layout.sources.push_back(s);
}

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

void read_warnings(TableReader &r, WidgetSpec &w)
{
    if (auto v = r.number("warn_above", -1e300, 1e300)) w.warn_above = *v;
    if (auto v = r.number("warn_below", -1e300, 1e300)) w.warn_below = *v;
}

void read_range(TableReader &r, WidgetSpec &w)
{
    if (auto v = r.number("min", -1e300, 1e300)) w.min = *v;
    if (auto v = r.number("max", -1e300, 1e300)) w.max = *v;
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
        w.min.reset();
        w.max.reset();
        read_range(r, w);
        read_warnings(r, w);
        if (auto v = r.integer("points", 2, 4096)) w.points = uint32_t(*v);
        break;
    case WidgetType::Picture:
        if (auto v = r.string("path")) w.path = *v;
        if (auto v = r.string("source")) w.source = *v;
        if (w.path.empty() == w.source.empty()) {
            r.error(r.place(), "a picture needs 'path' (a file) or 'source' (a source's picture), one of them");
        }
        if (auto v = r.string("options")) w.options = *v;
        break;
    case WidgetType::Qr:
        read_template(r, "text", true, w.text);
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

void read_widget(const toml::table &table, size_t index, Layout &layout, std::vector<LayoutError> &errors)
{
    WidgetSpec w;
    w.at = place_of(table);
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
    if (type) layout.widgets.push_back(w);
}

std::optional<int32_t> read_minute_of_day(TableReader &r, const std::string &key)
{
    const std::optional<std::string> text = r.string(key);
    if (!text) return std::nullopt;
    unsigned h = 0, m = 0;
    char extra = 0;
    if (text->size() != 5 || sscanf(text->c_str(), "%2u:%2u%c", &h, &m, &extra) != 2 || h > 24 || m > 59 ||
        (h == 24 && m != 0)) {
        r.error(r.place(key), "'" + key + "' must be a time of day hh:mm, not '" + *text + "'");
        return std::nullopt;
    }
    return int32_t(h * 60 + m);
}

void read_screen(const toml::table &table, size_t index, Layout &layout, std::vector<LayoutError> &errors)
{
    ScreenSpec s;
    s.at = place_of(table);
    TableReader r(table, "screen " + std::to_string(index + 1), errors);
    if (auto v = r.string("name")) s.name = *v;
    if (s.name.empty()) s.name = "screen " + std::to_string(index + 1);
    if (auto v = r.strings("widgets")) s.widgets = *v;
    const auto from = read_minute_of_day(r, "from");
    const auto until = read_minute_of_day(r, "until");
    if (r.has("from") != r.has("until")) {
        r.error(r.place(), "a timed screen needs both 'from' and 'until'");
    }
    if (from && until) {
        s.from_minute = *from;
        s.until_minute = *until;
    }
    if (auto v = r.integer("minutes", 1, 24 * 60)) s.minutes = uint32_t(*v);
    if (!r.has("from") && !r.has("until") && s.minutes == 0) {
        r.error(r.place(), "a screen shows 'from' a time 'until' another, or for 'minutes' in turn with others");
    }
    r.finish();
    layout.screens.push_back(s);
}

template <typename Fn>
void read_tables(const toml::table &root, const char *key, std::vector<LayoutError> &errors, Fn fn)
{
    const toml::node *n = root.get(key);
    if (!n) return;
    const toml::array *items = n->as_array();
    if (!items || !items->is_array_of_tables()) {
        errors.push_back({place_of(*n), std::string("'") + key + "' must be tables: write [[" + key + "]]"});
        return;
    }
    size_t index = 0;
    for (const toml::node &item : *items) fn(*item.as_table(), index++);
}

// The checks that need the whole layout.
void check_references(const Layout &layout, std::vector<LayoutError> &errors)
{
    std::set<std::string> sources, widgets;
    for (const SourceSpec &s : layout.sources) {
        if (!s.name.empty() && !sources.insert(s.name).second) {
            errors.push_back({s.at, "source '" + s.name + "' is named twice"});
        }
        if (s.type == SourceType::Mqtt && !layout.mqtt) {
            errors.push_back({s.at, "source '" + s.name + "' listens to a broker, but the layout has no [mqtt] table"});
        }
    }
    auto need_source = [&](const WidgetSpec &w, const std::string &name, const std::string &why) {
        if (sources.count(name) == 0) {
            errors.push_back({w.at, "widget at " + std::to_string(w.x) + "," + std::to_string(w.y) + ": " + why +
                                        " names source '" + name + "', which the layout does not have"});
        }
    };
    for (const WidgetSpec &w : layout.widgets) {
        if (!w.name.empty() && !widgets.insert(w.name).second) {
            errors.push_back({w.at, "widget '" + w.name + "' is named twice"});
        }
        if (w.value) need_source(w, w.value->source, "'value'");
        for (const TemplatePart &p : w.text.parts) {
            if (p.is_field) need_source(w, p.field.source, "'text'");
        }
        if (!w.source.empty()) need_source(w, w.source, "'source'");
        if (w.width > 0 && w.height > 0 && (w.x + w.width > layout.width() || w.y + w.height > layout.height())) {
            errors.push_back({w.at, "widget at " + std::to_string(w.x) + "," + std::to_string(w.y) + " (" +
                                        std::to_string(w.width) + " x " + std::to_string(w.height) +
                                        ") does not fit the glass, " + std::to_string(layout.width()) + " x " +
                                        std::to_string(layout.height()) + " at rotation " +
                                        std::to_string(layout.panel.rotation)});
        }
    }
    for (const ScreenSpec &s : layout.screens) {
        for (const std::string &name : s.widgets) {
            if (widgets.count(name) == 0) {
                errors.push_back({s.at, s.name + ": no widget is named '" + name + "'"});
            }
        }
    }
}

}  // namespace

const SourceSpec *Layout::source(const std::string &name) const
{
    for (const SourceSpec &s : sources) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

std::optional<Layout> load_layout_text(const std::string &text, const std::string &name,
                                       std::vector<LayoutError> &errors)
{
    errors.clear();
    toml::table root;
    try {
        root = toml::parse(text, name);
    } catch (const toml::parse_error &e) {
        const toml::source_region &r = e.source();
        errors.push_back({Place{r.begin.line, r.begin.column}, std::string(e.description())});
        return std::nullopt;
    }
    Layout layout;
    for (auto &&[key, value] : root) {
        const std::string k(key.str());
        if (k == "panel") {
            if (!value.is_table()) {
                errors.push_back({place_of(value), "'panel' must be a table: write [panel]"});
            } else {
                read_panel(*value.as_table(), layout, errors);
            }
        } else if (k == "mqtt") {
            if (!value.is_table()) {
                errors.push_back({place_of(value), "'mqtt' must be a table: write [mqtt]"});
            } else {
                layout.mqtt.emplace();
                read_mqtt_table(*value.as_table(), *layout.mqtt, errors);
            }
        } else if (k != "source" && k != "widget" && k != "screen") {
            const toml::source_region &r = key.source();
            errors.push_back({Place{r.begin.line, r.begin.column},
                              "unknown key '" + k + "' (a layout has [panel], [mqtt], [[source]], [[widget]] and [[screen]])"});
        }
    }
    read_tables(root, "source", errors, [&](const toml::table &t, size_t i) { read_source(t, i, layout, errors); });
    read_tables(root, "widget", errors, [&](const toml::table &t, size_t i) { read_widget(t, i, layout, errors); });
    read_tables(root, "screen", errors, [&](const toml::table &t, size_t i) { read_screen(t, i, layout, errors); });
    check_references(layout, errors);
    if (!errors.empty()) return std::nullopt;
    return layout;
}

namespace {

// Files a layout names are found beside it, wherever the program was started.
void resolve_paths(Layout &layout)
{
    auto beside = [&](std::string &path) {
        if (!path.empty() && path[0] != '/') path = layout.folder + "/" + path;
    };
    for (SourceSpec &s : layout.sources) {
        if (s.type == SourceType::File) beside(s.path);
        s.folder = layout.folder;
    }
    if (layout.mqtt) {
        beside(layout.mqtt->password_file);
        beside(layout.mqtt->ca_file);
    }
    for (WidgetSpec &w : layout.widgets) {
        beside(w.path);
        if (w.font.find('/') != std::string::npos) beside(w.font);
    }
}

}  // namespace

std::optional<Layout> load_layout_file(const std::string &path, std::vector<LayoutError> &errors)
{
    std::string text, why;
    errors.clear();
    if (!read_file_bounded(path, kLargestLayoutBytes, text, why)) {
        errors.push_back({Place{}, why});
        return std::nullopt;
    }
    std::optional<Layout> layout = load_layout_text(text, path, errors);
    if (layout) {
        layout->folder = folder_of(path);
        resolve_paths(*layout);
    }
    return layout;
}

}  // namespace epd_dash
