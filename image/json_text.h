// Text as a JSON string: the lines the emulator writes beside its frames, and what epd_view
// sends its page of them. Both hold names and findings, which may hold any bytes.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

#include "utf8_sequence.h"

namespace epd_image {

// `text` between quotes, with quotes, backslashes and control characters escaped; bytes
// that are not UTF-8 become U+FFFD, so the result is always valid JSON.
inline std::string json_string(const std::string &text)
{
    std::string out = "\"";
    const auto *s = reinterpret_cast<const unsigned char *>(text.data());
    const size_t size = text.size();
    for (size_t i = 0; i < size;) {
        const unsigned char c = s[i];
        const size_t n = utf8_sequence_at(s, i, size);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            i++;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out.append(text, i, n);
        }
        i += n;
    }
    return out + "\"";
}

// `value` rounded to a whole number, as JSON has it: JSON has no NaN or infinity, so those
// are null; the largest double has 309 digits, and all of them are written.
inline std::string json_whole_number(double value)
{
    if (!std::isfinite(value)) return "null";
    char digits[320];
    std::snprintf(digits, sizeof digits, "%.0f", value);
    return digits;
}

}  // namespace epd_image
