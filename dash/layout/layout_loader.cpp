// The layout file into a Layout: each table through a TableReader, then the checks that
// span tables (names, sources a widget reads, boxes on the glass, screens' widgets).
#include <toml++/toml.h>

#include "bounded_read.h"
#include "layout.h"
#include "layout_tables.h"
#include "mqtt_table.h"
#include "table_reader.h"

namespace epd_dash {

namespace {

// Bounds what load_layout_file reads into memory: 1 MiB, or 1,048,576 bytes.
constexpr uint64_t kLargestLayoutBytes = 1u << 20;

// A key that is absent or refused leaves the default from PanelSettings in place.
void read_panel(const toml::table &table, Layout &layout, std::vector<LayoutError> &errors)
{
    TableReader r(table, "[panel]", errors);
    PanelSettings &p = layout.panel;
    if (auto v = r.integer("rotation", 0, 270)) {
        // The range check lets 45 through, so quarter turns need a test of their own: 45 % 90 is
        // 45, while 0, 90, 180 and 270 leave 0.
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

// Hands each table under `key` to `fn` with its index in file order. An absent key is no error, so
// a layout may lack any of the three kinds.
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

}  // namespace

const SourceSpec *Layout::source(const std::string &name) const
{
    // The first match wins; in a loaded layout check_references has made sure there is no second.
    // The pointer goes into `sources` and holds only until that vector changes.
    for (const SourceSpec &s : sources) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

// A syntax error ends the load with that one message, since there are no tables to look at; later
// faults are gathered and reported together. `folder` stays empty and paths stay as written, which
// load_layout_file completes.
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
                // Set before reading, so that a faulty [mqtt] table still counts as present and
                // check_references does not blame the mqtt sources too.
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
    // Comes last, as it needs the three lists complete and the rotation that read_panel set.
    check_references(layout, errors);
    if (!errors.empty()) return std::nullopt;
    return layout;
}

namespace {

// Files a layout names are found beside it, wherever the program was started.
void resolve_paths(Layout &layout)
{
    // With the folder /etc/dash, icons/sun.png becomes /etc/dash/icons/sun.png; absolute and empty
    // paths stay as they are.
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
        // Only a slash marks a font as a file. A bare name may be meant for fontconfig and is left
        // alone, so a font file beside the layout is written ./name.ttf.
        if (w.font.find('/') != std::string::npos) beside(w.font);
    }
}

}  // namespace

std::optional<Layout> load_layout_file(const std::string &path, std::vector<LayoutError> &errors)
{
    std::string text, why;
    // Needed here too: a failed read returns before load_layout_text could clear old errors.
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
