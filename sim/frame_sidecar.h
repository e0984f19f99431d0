// What the page of epd_view shows beside a frame: one JSON line, written next to the
// frame's picture as frame-NNNN.json. Not part of the emulator's interface.
#pragma once

#include "ram_writes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace epd_sim {

// The refresh a frame shows, as the panel's owner saw it happen.
struct FrameFacts {
    uint8_t option = 0;      // display update control 2, the refresh kind
    int64_t start_ns = 0;    // when the refresh began, on the panel's own clock
    int64_t wall_ns = 0;     // the same moment on the wall clock, since the epoch
    double duration_ms = 0;  // how long busy stays high for it
};

// A frame's findings: the checker's lines since the frame before, the first few of them
// and a count of the rest, so a line stays small whatever a program does wrong.
class PendingFindings {
public:
    static constexpr std::size_t kKept = 20;

    void add(const std::string &line);
    const std::vector<std::string> &kept() const { return kept_; }
    uint64_t more() const { return more_; }
    void clear();

private:
    std::vector<std::string> kept_;
    uint64_t more_ = 0;
};

// {"frame":"frame-0002.png","number":2,"refresh":"full refresh","option":"0xF7",
//  "start_ms":3021,"duration_ms":15000,"wall":"2025-06-01T10:00:00.123Z",
//  "findings":[...],"more_findings":0,
//  "windows":[{"ram":"0x24","x_bytes":[2,6],"rows":[100,111],"bytes":60,
//              "view":[100,66,12,40]}],"more_windows":0} and a line feed.
// A window's view is the box of the landscape picture it covers (x, y, width, height), or
// null when it lies off the glass.
std::string frame_sidecar_line(const std::string &frame_name, uint32_t number,
                               const FrameFacts &facts, const PendingFindings &findings,
                               const RamWrites &windows);

}  // namespace epd_sim
