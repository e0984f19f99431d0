// The JSON line beside each frame.
#include "frame_sidecar.h"

#include "controller_commands.h"
#include "json_text.h"

#include <cstdio>
#include <ctime>

namespace epdsim {
namespace {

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

std::string frame_sidecar_line(const std::string &frame_name, uint32_t number,
                               const FrameFacts &facts, const PendingFindings &findings) {
    char option[8];
    std::snprintf(option, sizeof option, "0x%02X", facts.option);
    const std::string numbers = ",\"start_ms\":" + std::to_string(facts.start_ns / 1000000) +
                                ",\"duration_ms\":" + epdimage::json_whole_number(facts.duration_ms) +
                                ",\"wall\":";
    std::string line = "{\"frame\":" + epdimage::json_string(frame_name) + ",\"number\":" +
                       std::to_string(number) + ",\"refresh\":" +
                       epdimage::json_string(refresh_name(facts.option)) + ",\"option\":\"" + option +
                       "\"" + numbers + epdimage::json_string(wall_text(facts.wall_ns)) + ",\"findings\":[";
    for (std::size_t i = 0; i < findings.kept().size(); ++i) {
        if (i > 0) line += ',';
        line += epdimage::json_string(findings.kept()[i]);
    }
    return line + "],\"more_findings\":" + std::to_string(findings.more()) + "}\n";
}

}  // namespace epdsim
