// Json::dump: compact JSON text.
#include "json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "utf8_sequence.h"

namespace epd_dash {

namespace {

// Writes `text` as a quoted JSON string, going one whole UTF-8 sequence at a time. Only the quote,
// the backslash and control characters below 0x20 are escaped; a longer sequence such as "é" is
// copied as it is.
void dump_string(const std::string &text, std::string &out)
{
    out += '"';
    const auto *s = reinterpret_cast<const unsigned char *>(text.data());
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = s[i];
        const size_t n = epd_image::utf8_sequence_at(s, i, text.size());
        // Length 0 marks a byte that starts no valid sequence. That one byte becomes U+FFFD and
        // the scan goes on at the next, so the loop still advances.
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            i++;
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", c);
                out += escape;
            } else {
                out.append(text, i, n);
            }
        }
        i += n;
    }
    out += '"';
}

// The fewest digits that read back as `value`, laid out as JavaScript-like readers expect:
// plain up to 15 digits before the point and 4 zeros after it, else with an exponent of at
// least two digits; a whole number keeps ".0" so that it reads back as no integer.
void dump_real(double value, std::string &out)
{
    // JSON has no notation for NaN or infinity.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // signbit, unlike a test for less than zero, also sees the sign of -0.0, which comes out as
    // "-0.0".
    if (std::signbit(value)) {
        out += '-';
        value = -value;
    }
    if (value == 0) {
        out += "0.0";
        return;
    }
    char text[64];
    // Without a precision, to_chars gives the shortest digits that read back as the same double:
    // 21.5 becomes "2.15e+01". It writes no closing zero, so r.ptr marks the end.
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    const std::string scientific(text, r.ptr);
    const size_t e = scientific.find('e');
    std::string digits = scientific.substr(0, e);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    const int k = int(digits.size());
    // For "2.15e+01" the digits are "215", k is 3 and n is 2: the point stands after two digits.
    const int n = std::atoi(scientific.c_str() + e + 1) + 1;  // the point's place after the first digit
    // 1200 has the digits "12" and n = 4, so two zeros are added: "1200.0".
    if (k <= n && n <= 15) {
        out += digits + std::string(size_t(n - k), '0') + ".0";
    } else if (0 < n && n <= 15) {
        out += digits.substr(0, size_t(n)) + "." + digits.substr(size_t(n));
    } else if (-4 < n && n <= 0) {
        // 0.001 is "1e-03", so n is -2 and two zeros follow the point.
        out += "0." + std::string(size_t(-n), '0') + digits;
    } else {
        // 1e15 has n = 16 and becomes "1e+15"; 0.00001 has n = -4 and becomes "1e-05". A lone
        // digit gets no point.
        out += k == 1 ? digits : digits.substr(0, 1) + "." + digits.substr(1);
        const int exponent = n - 1;
        char tail[16];
        std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += tail;
    }
}
}  // namespace

std::string Json::dump() const
{
    std::string out;
    dump(out);
    return out;
}

void Json::dump(std::string &out) const
{
    // The cases go by position in the variant, so the constants must keep the order of its types.
    // The default takes the object.
    switch (value_.index()) {
    case kNull: out += "null"; break;
    case kBoolean: out += std::get<bool>(value_) ? "true" : "false"; break;
    case kInteger: out += std::to_string(std::get<int64_t>(value_)); break;
    case kUnsigned: out += std::to_string(std::get<uint64_t>(value_)); break;
    case kReal: dump_real(std::get<double>(value_), out); break;
    case kString: dump_string(std::get<std::string>(value_), out); break;
    case kArray: {
        out += '[';
        bool first = true;
        for (const Json &item : items()) {
            if (!first) out += ',';
            first = false;
            item.dump(out);
        }
        out += ']';
        break;
    }
    default: {
        out += '{';
        bool first = true;
        for (const auto &[key, member] : members()) {
            if (!first) out += ',';
            first = false;
            dump_string(key, out);
            out += ':';
            member.dump(out);
        }
        out += '}';
    }
    }
}

}  // namespace epd_dash
