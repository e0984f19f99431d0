// The JSON line beside each frame.
#include "frame_sidecar.h"

#include "controller_commands.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>

namespace epdsim {
namespace {

// The length of the UTF-8 sequence at `s` (of `left` bytes), or 0 when it is not one.
std::size_t utf8_length(const unsigned char *s, std::size_t left) {
    const unsigned char c = s[0];
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x06 ? 2 : (c >> 4) == 0x0E ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || n > left) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0;
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    if (n == 2 && c < 0xC2) return 0;
    if (n == 3 && ((c == 0xE0 && s[1] < 0xA0) || (c == 0xED && s[1] >= 0xA0))) return 0;
    if (n == 4 && ((c == 0xF0 && s[1] < 0x90) || c > 0xF4 || (c == 0xF4 && s[1] >= 0x90))) return 0;
    return n;
}

std::string wall_text(int64_t wall_ns) {
    const std::time_t seconds = static_cast<std::time_t>(wall_ns / 1000000000);
    const int ms = static_cast<int>((wall_ns / 1000000) % 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, ms < 0 ? 0 : ms);
    return text;
}

std::string refresh_name(uint8_t option) {
    if (const char *name = update_sequence_name(option)) return name;
    char text[32];
    std::snprintf(text, sizeof text, "update option 0x%02X", option);
    return text;
}

}  // namespace

void PendingFindings::add(const std::string &line) {
    if (kept_.size() < kKept) {
        kept_.push_back(line);
    } else {
        ++more_;
    }
}

void PendingFindings::clear() {
    kept_.clear();
    more_ = 0;
}

std::string json_string(const std::string &text) {
    std::string out = "\"";
    const auto *s = reinterpret_cast<const unsigned char *>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = s[i];
        const std::size_t n = utf8_length(s + i, text.size() - i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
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

std::string frame_sidecar_line(const std::string &frame_name, uint32_t number,
                               const FrameFacts &facts, const PendingFindings &findings) {
    char option[8];
    std::snprintf(option, sizeof option, "0x%02X", facts.option);
    char numbers[160];
    std::snprintf(numbers, sizeof numbers,
                  ",\"start_ms\":%" PRId64 ",\"duration_ms\":%.0f,\"wall\":",
                  facts.start_ns / 1000000, facts.duration_ms);
    std::string line = "{\"frame\":" + json_string(frame_name) + ",\"number\":" +
                       std::to_string(number) + ",\"refresh\":" +
                       json_string(refresh_name(facts.option)) + ",\"option\":\"" + option +
                       "\"" + numbers + json_string(wall_text(facts.wall_ns)) + ",\"findings\":[";
    for (std::size_t i = 0; i < findings.kept().size(); ++i) {
        if (i > 0) line += ',';
        line += json_string(findings.kept()[i]);
    }
    return line + "],\"more_findings\":" + std::to_string(findings.more()) + "}\n";
}

}  // namespace epdsim
