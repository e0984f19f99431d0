/*
 * Turns one source table into a SourceSpec. The type is settled first, as it decides which further
 * keys are asked for; a key that does not belong to the type is not read, and finish() then
 * reports it as unknown, such as 'timeout' on a file source. Optional keys that are absent keep
 * the defaults of SourceSpec.
 */
#include "layout_tables.h"

#include "mqtt_table.h"
#include "table_reader.h"

namespace epd_dash {

namespace {

// An index into these lists is cast to SourceType or Payload, so their order must stay that of the
// enums.
const std::vector<std::string> kSourceTypes = {"file", "command", "http", "clock", "mqtt"};
const std::vector<std::string> kPayloads = {"auto", "text", "json", "picture"};
constexpr double kWeek = 7 * 24 * 3600.0;

}  // namespace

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
    // choice() is silent about an absent key, so that is reported here.
    if (!r.has("type")) r.error(r.place(), "'type' is missing (file, command, http, clock or mqtt)");
    // Without a valid type s.type stays File, which is why the tests below also look at `type`.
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
            // strings() turns a plain string into a list of one, so `array` tells the two forms
            // apart: "date | tr a b" goes to /bin/sh -c as one text, while ["date", "-u"] is kept
            // as the argv, with no shell.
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
            // finish() looks only at the outer table's keys, so the header names are free.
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
    // Appended even with errors, so that check_references knows the name and widgets that read it
    // raise no further errors.
    layout.sources.push_back(s);
}

}  // namespace epd_dash
