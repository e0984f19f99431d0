// The emulator's trace file: written line by line as the run goes (so a run stopped in a
// busy wait still leaves its trace), where it is named (through a link, into a FIFO or a
// device). A line goes out whole or not at all: when the file cannot take one (a full or
// failing filesystem), a regular file is cut back to the end of the line before, standard
// error gets one line with the reason and where the trace ends, and nothing more is
// written. Not part of the emulator's interface.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

namespace epd_sim {

class TraceFile {
public:
    using Say = std::function<void(const std::string &line)>;

    TraceFile() = default;
    ~TraceFile();
    TraceFile(const TraceFile &) = delete;
    TraceFile &operator=(const TraceFile &) = delete;

    // Opens `path` for writing, emptied; false with the reason in `error`. `say` gets the
    // one line should writing fail later. A regular file is held while it is open: one that
    // another program holds is left as it is, and holder() says who has it.
    bool open(const std::string &path, Say say, std::string &error);
    // "process 1234" after an open refused because of a hold; "" otherwise.
    const std::string &holder() const { return holder_; }
    void close();
    bool is_open() const { return fd_ >= 0; }

    // `text` and a line feed.
    void line(const std::string &text);

private:
    void fail(int error, bool cut_mid_line);

    int fd_ = -1;
    std::string path_;
    std::string holder_;
    Say say_;
    bool regular_ = false;
    off_t written_ = 0;  // bytes of whole lines, for cutting a regular file back
    uint64_t lines_ = 0;
    std::string buffer_;
};

}  // namespace epd_sim
