// What a layout file says: the panel's settings, the sources that fetch values, the widgets
// that draw them and the screens that group widgets. Plain data, made by load_layout.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mqtt_settings.h"
#include "template.h"

namespace epd_dash {

// Where in the layout file a thing was written, for messages (1-based; 0: not known).
struct Place {
    uint32_t line = 0;
    uint32_t column = 0;
};

enum class Ink {
    Black,
    White,
    Red
};
enum class TextAlign {
    Left,
    Centre,
    Right
};

struct PanelSettings {
    int rotation = 90;           // degrees clockwise: 90 is the landscape 250 x 122
    uint32_t full_every = 30;    // partial refreshes between two full ones (0: no limit)
    uint32_t full_minutes = 60;  // a full refresh at least this often (0: no limit)
    uint32_t least_gap = 180;    // seconds between two full refreshes at the least
    bool red_waits = true;       // red that changes waits for the next full refresh
};

enum class SourceType {
    File,
    Command,
    Http,
    Clock,
    Mqtt
};
enum class Payload {
    Auto,
    Text,
    Json,
    Picture
};

struct SourceSpec {
    std::string name;
    SourceType type = SourceType::File;
    double every = 60;                           // seconds between two fetches (file: re-read anyway)
    std::string path;                            // file
    std::vector<std::string> run;                // command: argv, or {"/bin/sh", "-c", text}
    std::string folder;                          // command: where it runs (the layout's folder)
    std::string url;                             // http
    std::map<std::string, std::string> headers;  // http
    std::string topic;                           // mqtt: a topic filter, + and # allowed
    double timeout = 10;                         // command and http: seconds a fetch may take
    uint64_t max_bytes = 1u << 20;               // the largest answer taken
    Payload format = Payload::Auto;
    uint32_t backoff_after = 3;  // failures in a row before the waits grow
    double backoff_max = 3600;   // the longest wait between two tries
    Place at;
};

enum class WidgetType {
    Text,
    Clock,
    Value,
    Bar,
    Chart,
    Picture,
    Qr,
    Rule,
    Calendar,
    Agenda
};

struct WidgetSpec {
    WidgetType type = WidgetType::Text;
    std::string name;  // for screens; may be empty
    int32_t x = 0, y = 0, width = 0, height = 0;
    Ink colour = Ink::Black;
    Ink background = Ink::White;
    std::string font;   // a font file or a fontconfig name; empty: built in
    int32_t size = 16;  // pixels
    TextAlign align = TextAlign::Left;
    bool wrap = true;              // text: wrap into the box
    bool ellipsis = true;          // text: a cut line ends with an ellipsis
    Template text;                 // text and qr
    std::string slot;              // text: a slot pushed text may fill
    std::string format;            // clock: strftime; value: a number format such as ".1f"
    std::string locale;            // clock, calendar: a locale name such as "de_DE.UTF-8"
    std::optional<Address> value;  // value, bar, chart
    std::string unit;              // value
    std::optional<double> warn_above, warn_below;
    std::optional<double> min, max;  // bar, chart
    uint32_t points = 0;             // chart: values kept (0: the box's width)
    std::string path;                // picture: a file
    std::string source;              // picture, agenda: a source's value
    std::string options;             // picture: the converter's options
    uint32_t thickness = 1;          // rule, bar's outline
    bool dotted = false;             // rule
    char level = 'M';                // qr: error correction L, M, Q or H
    uint32_t days = 3;               // agenda: days ahead
    uint32_t max_events = 5;         // agenda
    Place at;
};

struct ScreenSpec {
    std::string name;
    std::vector<std::string> widgets;  // names of widgets shown on this screen only
    int32_t from_minute = -1;          // minutes of the day it shows from (-1: not timed)
    int32_t until_minute = -1;         // and until
    uint32_t minutes = 0;              // in the rotation: minutes it stays
    Place at;
};

struct Layout {
    std::string folder;  // the layout file's folder: relative paths and commands start there
    PanelSettings panel;
    std::optional<MqttSettings> mqtt;  // the broker, when the layout has [mqtt]
    std::vector<SourceSpec> sources;
    std::vector<WidgetSpec> widgets;
    std::vector<ScreenSpec> screens;
    int32_t width() const { return panel.rotation == 90 || panel.rotation == 270 ? 250 : 122; }
    int32_t height() const { return width() == 250 ? 122 : 250; }
    const SourceSpec *source(const std::string &name) const;
};

struct LayoutError {
    Place at;
    std::string message;
};

// Reads and checks a layout file. Returns the layout, or nothing with every error found in
// `errors` (each with its line and column where the file has one).
std::optional<Layout> load_layout_file(const std::string &path, std::vector<LayoutError> &errors);
// The same from text; `name` is the file's name in messages.
std::optional<Layout> load_layout_text(const std::string &text, const std::string &name,
                                       std::vector<LayoutError> &errors);

}  // namespace epd_dash
