/*
 * Splits texts such as "Now {room.temp:.1f}" into literal parts and fields, and writes values by
 * the format behind a field's colon. parse_template takes a field apart through parse_address and
 * tests its format with parse_spec; format_number and format_text parse a format again when there
 * is a value to write, and share padded() to fill up the width. Padding and the cutting of text
 * count UTF-8 characters, not bytes.
 */
#include "template.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace epd_dash {

namespace {

bool is_name_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

// A format in parts, written in the order fill, align, sign, 0, width, .precision, type. `fill` is
// a string because one UTF-8 character can take four bytes; a precision of -1 means none was
// given.
struct Spec {
    std::string fill = " ";
    char align = 0;  // '<', '>', '^', or 0: the type's own (numbers right, text left)
    char sign = '-';
    bool zero = false;
    int width = 0;
    int precision = -1;
    char type = 0;
};

// Bytes of the UTF-8 character that starts at text[i] (1 for a byte that starts none).
size_t char_length(const std::string &text, size_t i)
{
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 0x06 ? 2
                                : (c >> 4) == 0x0E   ? 3
                                : (c >> 3) == 0x1E   ? 4
                                                     : 1;
    // A character cut off by the end of the text counts as one byte, so callers that step by this
    // length do not pass the end.
    return i + n <= text.size() ? n : 1;
}

size_t char_count(const std::string &text)
{
    // "20 °C" is six bytes but five characters, and padding by bytes would leave it one short.
    size_t count = 0;
    for (size_t i = 0; i < text.size(); i += char_length(text, i)) count++;
    return count;
}

bool read_digits(const std::string &s, size_t &i, int &out)
{
    const size_t start = i;
    // The loop stops once v reaches 1000, so a long run of digits cannot overflow it; v is then
    // over 200 and refused.
    long v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && v < 1000) v = v * 10 + (s[i++] - '0');
    out = int(v);
    return i > start && v <= 200;  // wider than any panel in any font
}

// Takes the parts from left to right, each optional, and succeeds only if nothing is left over.
// "*>8.1f" gives fill *, align >, width 8, precision 1 and type f.
bool parse_spec(const std::string &s, Spec &spec)
{
    size_t i = 0;
    auto is_align = [](char c) { return c == '<' || c == '>' || c == '^'; };
    if (!s.empty()) {
        const size_t first = char_length(s, 0);
        // Looks behind the first character first, so that an align sign can itself be the fill:
        // "<>5" fills with < and aligns right.
        if (first < s.size() && is_align(s[first])) {
            spec.fill = s.substr(0, first);
            spec.align = s[first];
            i = first + 1;
        } else if (is_align(s[0])) {
            spec.align = s[0];
            i = 1;
        }
    }
    if (i < s.size() && (s[i] == '+' || s[i] == '-' || s[i] == ' ')) spec.sign = s[i++];
    if (i < s.size() && s[i] == '0') {
        spec.zero = true;
        i++;
    }
    if (i < s.size() && s[i] >= '0' && s[i] <= '9' && !read_digits(s, i, spec.width)) return false;
    if (i < s.size() && s[i] == '.') {
        i++;
        if (!read_digits(s, i, spec.precision) || spec.precision > 20) return false;
    }
    // Any byte passes as a type; valid_number_spec and format_text decide which they accept.
    if (i < s.size()) spec.type = s[i++];
    return i == s.size();
}

std::string padded(const std::string &body, const Spec &spec, char default_align)
{
    const size_t n = char_count(body);
    if (spec.width <= 0 || n >= size_t(spec.width)) return body;
    const size_t pad = size_t(spec.width) - n;
    const char align = spec.align ? spec.align : default_align;
    std::string left, right;
    // Centring an odd rest puts the extra fill on the right: 3 becomes 1 before and 2 after.
    const size_t before = align == '>' ? pad : align == '^' ? pad / 2
                                                            : 0;
    for (size_t k = 0; k < before; k++) left += spec.fill;
    for (size_t k = 0; k < pad - before; k++) right += spec.fill;
    return left + body + right;
}

}  // namespace

std::string Address::text() const
{
    std::string out = source;
    for (const std::string &p : path) out += "." + p;
    return out;
}

bool parse_address(const std::string &text, Address &out, std::string &why)
{
    out = Address{};
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == '.') {
            parts.emplace_back();
        } else if (is_name_char(c)) {
            parts.back() += c;
        } else {
            why = "'" + text + "' is no value's address (source.field, of letters, digits, _ and -)";
            return false;
        }
    }
    for (const std::string &p : parts) {
        if (p.empty()) {
            why = "'" + text + "' is no value's address (a name is empty)";
            return false;
        }
    }
    // weather.main.temp gives the source weather and the path main, temp; a lone name gives an
    // empty path.
    out.source = parts[0];
    out.path.assign(parts.begin() + 1, parts.end());
    return true;
}

bool parse_template(const std::string &text, Template &out, std::string &why)
{
    out = Template{};
    out.source_text = text;
    std::string literal;
    // Gathers the characters between two fields into one literal part; called before a field is
    // appended, to keep the order of the text.
    auto flush = [&] {
        if (!literal.empty()) {
            TemplatePart part;
            part.literal = literal;
            out.parts.push_back(part);
            literal.clear();
        }
    };
    for (size_t i = 0; i < text.size(); i++) {
        const char c = text[i];
        if (c == '}') {
            if (i + 1 < text.size() && text[i + 1] == '}') {
                literal += '}';
                i++;
                continue;
            }
            why = "a '}' with no '{' before it (write '}}' for a brace)";
            return false;
        }
        if (c != '{') {
            literal += c;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '{') {
            literal += '{';
            i++;
            continue;
        }
        const size_t close = text.find('}', i);
        if (close == std::string::npos) {
            why = "a '{' with no '}' after it (write '{{' for a brace)";
            return false;
        }
        const std::string field = text.substr(i + 1, close - i - 1);
        const size_t colon = field.find(':');
        TemplatePart part;
        part.is_field = true;
        if (!parse_address(field.substr(0, colon), part.field, why)) return false;
        if (colon != std::string::npos) {
            part.spec = field.substr(colon + 1);
            Spec spec;
            if (!parse_spec(part.spec, spec)) {
                why = "'" + part.spec + "' is no format (such as .1f, 5d or >8)";
                return false;
            }
        }
        flush();
        out.parts.push_back(part);
        i = close;
    }
    flush();
    return true;
}

bool valid_number_spec(const std::string &text)
{
    Spec spec;
    return parse_spec(text, spec) &&
           (spec.type == 0 || spec.type == 'f' || spec.type == 'e' || spec.type == 'g' ||
            spec.type == 'd' || spec.type == 'x' || spec.type == '%');
}

bool format_number(double value, const std::string &text, std::string &out)
{
    Spec spec;
    if (!parse_spec(text, spec) || !valid_number_spec(text)) return false;
    if (!std::isfinite(value)) {
        out = padded(std::isnan(value) ? "nan" : value > 0 ? "inf"
                                                           : "-inf",
                     spec, '>');
        return true;
    }
    // Room for the longest case: the 309 digits of the largest double, the point, 20 decimals and
    // a sign make 331.
    char body[512];
    const char *sign = spec.sign == '+' ? "+" : spec.sign == ' ' ? " "
                                                                 : "";
    // Zero padding goes between the sign and the digits, as printf does it.
    const int zero_width = spec.zero && !spec.align ? spec.width : 0;
    switch (spec.type) {
    case 'd':
    case 'x': {
        const double r = std::round(value);
        // A long long ends near 9.22e18 and converting a larger value is undefined, so such a
        // value is written as .0f instead.
        if (std::fabs(r) >= 9.2e18) return format_number(value, ".0f", out);
        std::string f = std::string("%") + sign + (zero_width ? "0" : "") + "*" + (spec.type == 'd' ? "lld" : "llx");
        // %llx would show a negative number as its two's complement; this branch writes -255 as
        // -ff.
        if (spec.type == 'x' && r < 0) {
            snprintf(body, sizeof body, "-%llx", static_cast<unsigned long long>(-static_cast<long long>(r)));
        } else {
            snprintf(body, sizeof body, f.c_str(), zero_width, static_cast<long long>(r));
        }
        break;
    }
    case '%': {
        const int p = spec.precision < 0 ? 6 : spec.precision;
        snprintf(body, sizeof body, (std::string("%") + sign + "*.*f%%").c_str(), zero_width ? zero_width - 1 : 0, p,
                 value * 100);
        break;
    }
    case 0:
        if (spec.precision < 0) {  // the shortest text that reads back as the same number
            // 0.1 comes out as 0.1 with 15 digits, while 0.1 + 0.2 does not read back from them
            // and takes 17: 0.30000000000000004.
            snprintf(body, sizeof body, (std::string("%") + sign + "*.15g").c_str(), zero_width, value);
            if (strtod(body, nullptr) != value) snprintf(body, sizeof body, "%.17g", value);
            break;
        }
        [[fallthrough]];
    default: {
        const char type = spec.type == 0 ? 'g' : spec.type;
        const int p = spec.precision < 0 ? 6 : spec.precision;
        // The type goes into a printf format that is given a double, so valid_number_spec must
        // have passed it first; an s here would take the number for a pointer.
        const std::string f = std::string("%") + sign + (zero_width ? "0" : "") + "*.*" + type;
        snprintf(body, sizeof body, f.c_str(), zero_width, p, value);
        break;
    }
    }
    out = padded(body, spec, '>');
    // .1f rounds -0.04 to -0.0, which becomes 0.0; -0.5 has another digit and keeps its sign.
    if (out == "-0" || out.rfind("-0.", 0) == 0) {  // no minus sign on a zero
        bool zero = true;
        for (char c : out.substr(1)) zero = zero && (c == '0' || c == '.');
        if (zero) out = out.substr(1);
    }
    return true;
}

bool format_text(const std::string &value, const std::string &text, std::string &out)
{
    Spec spec;
    if (!parse_spec(text, spec) || (spec.type != 0 && spec.type != 's')) return false;
    std::string body = value;
    if (spec.precision >= 0) {  // at most that many characters
        size_t i = 0;
        // Cuts between characters, not inside one: .3 leaves "grü" of "grün", which is four bytes.
        for (int k = 0; k < spec.precision && i < body.size(); k++) i += char_length(body, i);
        body.resize(i);
    }
    out = padded(body, spec, '<');
    return true;
}

}  // namespace epd_dash
