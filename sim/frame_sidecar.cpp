// The JSON line beside each frame.
#include "frame_sidecar.h"

#include "controller_commands.h"
#include "epd_sim.h"
#include "json_text.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace epd_sim {
namespace {

// UTC, whatever the machine's time zone: 1,500,000,000 ns gives "1970-01-01T00:00:01.500Z". A time
// before 1970 can leave a negative remainder, which is written as 000 to keep the three-digit
// form.
std::string wall_text(int64_t wall_ns)
{
    const std::time_t seconds = static_cast<std::time_t>(wall_ns / 1000000000);
    const int ms = static_cast<int>((wall_ns / 1000000) % 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, ms < 0 ? 0 : ms);
    return text;
}

// An option without a name in update_sequence_name (null) is still told apart by its hex value.
std::string refresh_name(uint8_t option)
{
    if (const char *name = update_sequence_name(option)) return name;
    char text[32];
    std::snprintf(text, sizeof text, "update option 0x%02X", option);
    return text;
}

// The landscape picture shows RAM row r as its column x = r, and RAM column c as its row
// y = 121 - c.
std::string view_text(const RamWrite &w)
{
    // Start and end may come in either order, so min and max sort them. Each X address covers 8
    // columns: 2 to 1 spans columns 8 to 23, and with rows 10 to 19 the view is [10,98,10,16],
    // that is x, y, width and height, where y = 121 - 23.
    const int first_column = 8 * std::min(w.x_start, w.x_end);
    const int last_column = std::min(8 * std::max(w.x_start, w.x_end) + 7, kPanelColumns - 1);
    const int first_row = std::min(w.y_start, w.y_end);
    const int last_row = std::min(std::max(w.y_start, w.y_end), kPanelRows - 1);
    // A window wholly in RAM beyond the glass has no view: X address 16 starts at column 128, past
    // the last one, 121. The result is a bare JSON null.
    if (first_column > last_column || first_row > last_row) return "null";
    return "[" + std::to_string(first_row) + "," + std::to_string(kPanelColumns - 1 - last_column) +
           "," + std::to_string(last_row - first_row + 1) + "," +
           std::to_string(last_column - first_column + 1) + "]";
}

// The addresses keep the order they were set in, so the direction of the write stays readable;
// only the view is sorted and cut to the glass.
std::string window_text(const RamWrite &w)
{
    char text[160];
    std::snprintf(text, sizeof text,
                  "{\"ram\":\"0x%02X\",\"x_bytes\":[%d,%d],\"rows\":[%d,%d],\"bytes\":%u,\"view\":",
                  w.ram, w.x_start, w.x_end, w.y_start, w.y_end, w.bytes);
    return text + view_text(w) + "}";
}

}  // namespace

// Keeps the first kKept lines and only counts later ones, so a long run of findings cannot grow
// the list or the sidecar line without bound.
void PendingFindings::add(const std::string &line)
{
    if (kept_.size() < kKept) {
        kept_.push_back(line);
    } else {
        ++more_;
    }
}

void PendingFindings::clear()
{
    kept_.clear();
    more_ = 0;
}

// Builds one JSON object on one line, ended by a newline. Names, findings and times go through
// json_string; the option is quoted by hand, as it holds nothing but "0x" and hex digits.
std::string frame_sidecar_line(const std::string &frame_name, uint32_t number,
                               const FrameFacts &facts, const PendingFindings &findings,
                               const RamWrites &windows)
{
    char option[8];
    std::snprintf(option, sizeof option, "0x%02X", facts.option);
    // Whole division drops the part of a millisecond: 1,999,999 ns is written as 1.
    const std::string numbers = ",\"start_ms\":" + std::to_string(facts.start_ns / 1000000) +
                                ",\"duration_ms\":" + epd_image::json_whole_number(facts.duration_ms) +
                                ",\"wall\":";
    std::string line = "{\"frame\":" + epd_image::json_string(frame_name) + ",\"number\":" +
                       std::to_string(number) + ",\"refresh\":" +
                       epd_image::json_string(refresh_name(facts.option)) + ",\"option\":\"" + option +
                       "\"" + numbers + epd_image::json_string(wall_text(facts.wall_ns)) + ",\"findings\":[";
    for (std::size_t i = 0; i < findings.kept().size(); ++i) {
        if (i > 0) line += ',';
        line += epd_image::json_string(findings.kept()[i]);
    }
    line += "],\"more_findings\":" + std::to_string(findings.more()) + ",\"windows\":[";
    // The comma goes before each item but the first, so no windows give a valid empty list.
    for (std::size_t i = 0; i < windows.kept().size(); ++i) {
        if (i > 0) line += ',';
        line += window_text(windows.kept()[i]);
    }
    return line + "],\"more_windows\":" + std::to_string(windows.more()) + "}\n";
}

}  // namespace epd_sim
