// Templates such as "{room.temp:.1f} °C": literal text with fields, each a value's address
// and an optional format, parsed once when the layout is read.
#pragma once

#include <string>
#include <vector>

namespace epd_dash {

// A value: the source's name and a path into its JSON ("room.temp", "weather.hours.0.rain").
// An empty path is the whole value.
struct Address {
    std::string source;
    std::vector<std::string> path;
    std::string text() const;
};

// "room.temp" into an Address; false with `why` when it is no address.
bool parse_address(const std::string &text, Address &out, std::string &why);

struct TemplatePart {
    std::string literal;  // shown as it is, when is_field is false
    bool is_field = false;
    Address field;
    std::string spec;  // the format after ':' ("" the value as it is)
};

struct Template {
    std::vector<TemplatePart> parts;
    std::string source_text;
};

// "{{" and "}}" are braces; false with `why` on a brace left open or a bad field.
bool parse_template(const std::string &text, Template &out, std::string &why);

// A number in a format spec of the Python kind: [[fill]align][sign][0][width][.precision][type]
// with type f, e, g, d, x or %; false when the format is none of these.
bool format_number(double value, const std::string &spec, std::string &out);
// Text in a spec of the same kind ([[fill]align][width][.precision], type s or none).
bool format_text(const std::string &value, const std::string &spec, std::string &out);
// Whether a spec would be taken by format_number (used when the layout is checked).
bool valid_number_spec(const std::string &spec);

}  // namespace epd_dash
