// An animated PNG of a whole run: every frame the emulator writes, each shown for as long as
// the panel showed it. It is written under a temporary name as the run goes and put in place
// when the run ends, so the name holds a whole animation or nothing. Memory stays flat: only
// the newest frame waits in memory, until the next one says how long it was shown. Not part
// of the emulator's interface.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace epd_sim {

class RunAnimation {
public:
    using Say = std::function<void(const std::string &line)>;

    // How long the last frame shows, since no later frame says.
    static constexpr int64_t kLastFrameMs = 2000;

    // Into `path`; `say` gets one line if it cannot be written, and then nothing more is.
    RunAnimation(std::string path, Say say);
    ~RunAnimation();  // finish()
    RunAnimation(const RunAnimation &) = delete;
    RunAnimation &operator=(const RunAnimation &) = delete;

    // A frame: a palette PNG of the same size and palette as the first, shown from
    // `start_ns` on the panel's clock.
    void add(const std::vector<uint8_t> &png, int64_t start_ns);
    // Ends the animation and puts it in place; later frames are ignored.
    void finish();

private:
    bool begin(const std::vector<uint8_t> &png);
    bool put_chunk(const char *type, const std::vector<uint8_t> &data);
    bool put_pending(int64_t shown_ms);
    bool put(const void *bytes, size_t count);
    void fail(const std::string &what, int error);

    std::string path_;
    std::string temporary_;
    Say say_;
    int fd_ = -1;
    bool failed_ = false;
    bool finished_ = false;
    off_t frames_count_at_ = 0;  // where acTL's frame count is, patched at the end
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    uint32_t frames_ = 0;
    uint32_t sequence_ = 0;
    std::vector<uint8_t> ihdr_;
    std::vector<uint8_t> plte_;
    std::vector<uint8_t> pending_;  // the newest frame's compressed pixels
    int64_t pending_start_ns_ = 0;
    bool have_pending_ = false;
};

}  // namespace epd_sim
