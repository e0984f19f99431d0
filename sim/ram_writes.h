// The RAM windows a host wrote since the last redraw, for the frame's line: which boxes went
// out with each refresh. The first few are kept and the rest counted, so a line stays small
// whatever a program does. Not part of the emulator's interface.
#pragma once

#include <cstdint>
#include <vector>

namespace epd_sim {

// One RAM write command: the window set when its first byte came (X in bytes, Y in rows, as
// the host set them: start may lie past end when a counter steps down) and the bytes it wrote.
struct RamWrite {
    uint8_t ram = 0;  // the write command: 0x24 black/white, 0x26 red
    int x_start = 0, x_end = 0;
    int y_start = 0, y_end = 0;
    uint32_t bytes = 0;
};

class RamWrites {
public:
    static constexpr std::size_t kKept = 64;

    // Room for all that is kept, from the start: the emulator's memory stays flat over a run
    // however many windows a frame has.
    RamWrites() { kept_.reserve(kKept); }

    void begin(const RamWrite &write)
    {
        kept_now_ = kept_.size() < kKept;
        if (kept_now_) {
            kept_.push_back(write);
        } else {
            ++more_;
        }
    }
    // One more byte for the write begun last.
    void byte()
    {
        if (kept_now_) ++kept_.back().bytes;
    }
    const std::vector<RamWrite> &kept() const { return kept_; }
    uint64_t more() const { return more_; }
    void clear()
    {
        kept_.clear();
        more_ = 0;
        kept_now_ = false;
    }

private:
    std::vector<RamWrite> kept_;
    uint64_t more_ = 0;
    bool kept_now_ = false;
};

}  // namespace epd_sim
