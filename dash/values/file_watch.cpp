/*
 * Reports changes of one file by watching its folder and comparing event names with the file's
 * bare name. The constructor sets up the watch, and changed() empties the queue, which also makes
 * the descriptor unreadable again. When setup fails fd_ stays -1 and changed() returns false.
 */
#include "file_watch.h"

#include "bounded_read.h"

#include <sys/inotify.h>
#include <unistd.h>

namespace epd_dash {

namespace {

std::string base_of(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

FileWatch::FileWatch(const std::string &path) : name_(base_of(path))
{
    // Non-blocking, so that the loop in changed() ends once the queue is empty.
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0 && inotify_add_watch(fd_, folder_of(path).c_str(),
                                      IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM) < 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

FileWatch::~FileWatch()
{
    if (fd_ >= 0) ::close(fd_);
}

bool FileWatch::changed()
{
    if (fd_ < 0) return false;
    bool ours = false;
    alignas(struct inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t at = 0; at + ssize_t(sizeof(struct inotify_event)) <= n;) {
            const auto *e = reinterpret_cast<const struct inotify_event *>(buffer + at);
            // On an overflow the kernel has dropped events, and one about the file may be among
            // them, so it counts as a change.
            if ((e->len > 0 && name_ == e->name) || (e->mask & IN_Q_OVERFLOW)) ours = true;
            // Records vary in length: `len` counts the name with its padding.
            at += ssize_t(sizeof(struct inotify_event) + e->len);
        }
    }
    return ours;
}

}  // namespace epd_dash
