// Follows a picture folder for a FrameIndex, in a thread of its own: the folder read once
// (keeping only the newest frames in memory, however many there are), then every frame as
// it appears and goes, through inotify (a new scan each second where inotify is missing).
// A frame counts once its picture is whole, so a page never shows one still being written;
// a folder that does not exist yet is waited for.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "frame_index.h"

namespace epd_view {

// The number of frame-NNNN<suffix> (four or more digits), or false for any other name.
bool frame_number(const std::string &name, const char *suffix, uint32_t &number);
// Whether the file at `path`, or `bytes`, is a whole PNG: the signature first, the end
// chunk last.
bool png_is_complete(const std::string &path);
bool png_bytes_complete(const std::vector<uint8_t> &bytes);
// The line beside a frame (its first 64 KiB, without the line feed); "" when there is none.
std::string read_facts(const std::string &path);
// The record of frame `number` in `folder`, if its picture is whole.
bool read_record(const std::string &folder, uint32_t number, FrameRecord &record);

class FolderWatch {
public:
    FolderWatch(std::string folder, FrameIndex &index);
    ~FolderWatch();  // stop()
    FolderWatch(const FolderWatch &) = delete;
    FolderWatch &operator=(const FolderWatch &) = delete;

    void start();
    void stop();

private:
    void run();
    void scan();
    // Follows the folder until it goes away or a stop; false when inotify cannot be used.
    bool follow();
    void on_event(const std::string &name, uint32_t mask);
    void pause_ms(int ms);

    const std::string folder_;
    FrameIndex &index_;
    std::atomic<bool> stopping_{false};
    const int wake_fd_;  // stop() ends a wait at once
    std::thread thread_;
};

}  // namespace epd_view
