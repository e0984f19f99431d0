// One program's hold on a frames folder or a trace file, so that a second program pointed at
// the same one stops instead of deleting and mixing the first one's files. The hold is
// flock(2)'s: per open file, so two panels of one process exclude each other too, and gone
// when its holder ends, however it ends. Not part of the emulator's interface.
#pragma once

#include <string>

namespace epd_sim {

// Takes the hold on the open file `fd` at once, or says who has it: false with `holder`
// set to "process 1234" (or "another program" where the system does not say). A file system
// that cannot lock at all counts as taken: the emulator then works as it did before holds.
bool hold_file(int fd, std::string &holder);

// The hold on a folder, taken on the folder itself: no lock file for a person to find, or
// for a program to remove while another holds it.
class FolderHold {
public:
    FolderHold() = default;
    ~FolderHold();
    FolderHold(FolderHold &&other) noexcept;
    FolderHold &operator=(FolderHold &&other) noexcept;
    FolderHold(const FolderHold &) = delete;
    FolderHold &operator=(const FolderHold &) = delete;

    // False with `holder` set when another program holds `dir`, or with `holder` empty and
    // `error` set when the folder cannot be opened.
    bool take(const std::string &dir, std::string &holder, std::string &error);
    bool taken() const { return fd_ >= 0; }
    void release();

private:
    int fd_ = -1;
};

}  // namespace epd_sim
