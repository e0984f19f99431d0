// Tells when a file changes: inotify on its folder, so that a file replaced by a rename
// (as editors and atomic writers do) is seen too.
#pragma once

#include <string>

namespace epd_dash {

class FileWatch {
public:
    explicit FileWatch(const std::string &path);
    ~FileWatch();
    FileWatch(const FileWatch &) = delete;
    FileWatch &operator=(const FileWatch &) = delete;

    // Readable when something happened in the folder; -1 when it cannot be watched.
    int fd() const { return fd_; }
    // Drains the events; true when one was about the file.
    bool changed();

private:
    std::string name_;
    int fd_ = -1;
};

}  // namespace epd_dash
