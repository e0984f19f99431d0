// A named pipe in a test's scratch folder with a reader on the other end, so that a program
// writing to it does not block, and the test sees what it wrote.
#pragma once

#include <atomic>
#include <string>
#include <thread>

class FifoReader {
public:
    // Makes the pipe at `path` (which must not exist) and starts reading it.
    explicit FifoReader(std::string path);
    ~FifoReader();
    FifoReader(const FifoReader &) = delete;
    FifoReader &operator=(const FifoReader &) = delete;

    // Stops reading and returns everything the writers sent, in order ("" when called
    // again). One writer after another may reach the reader as one stream, so the bytes are
    // not split by writer.
    std::string take();

    const std::string &path() const { return path_; }

private:
    std::string path_;
    std::atomic<bool> stop_{false};
    std::string received_;  // the reader's alone until it is joined
    std::thread reader_;
};
