/*
 * Finds faults that no single table's reader can see, once the sources, widgets and screens are
 * all in the layout. The passes depend on their order: sources gather the names that widgets look
 * up, and widgets gather the names that screens look up. A fault is appended to the errors and the
 * search goes on, so one run reports them together.
 */
#include "layout_tables.h"

#include <set>

namespace epd_dash {

void check_references(const Layout &layout, std::vector<LayoutError> &errors)
{
    std::set<std::string> sources, widgets;
    for (const SourceSpec &s : layout.sources) {
        // A source whose name was missing is listed with an empty one; its reader has already
        // reported that, so it is passed over here.
        if (!s.name.empty() && !sources.insert(s.name).second) {
            errors.push_back({s.at, "source '" + s.name + "' is named twice"});
        }
        if (s.type == SourceType::Mqtt && !layout.mqtt) {
            errors.push_back({s.at, "source '" + s.name + "' listens to a broker, but the layout has no [mqtt] table"});
        }
    }
    // Widgets may have no name, so messages tell them apart by the corner of their box.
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
        // A box may end exactly on the edge: on glass 250 wide, x 200 with width 50 passes and
        // width 51 does not.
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

}  // namespace epd_dash
