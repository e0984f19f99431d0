// Whole lines into the trace, or a loud stop.
#include "trace_file.h"

#include "file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace epd_sim {

// Writes a trace one line at a time straight to a descriptor, counting the whole lines and bytes
// that got through. The first write error uses those counts to cut off a partial line, closes the
// file and reports once; after that, lines are dropped silently until another open.
TraceFile::~TraceFile() { close(); }

bool TraceFile::open(const std::string &path, Say say, std::string &error)
{
    close();
    holder_.clear();
    // Emptied only once held: another program's trace must not be cut by opening it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    regular_ = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // A FIFO or a device (/dev/null for many) is shared as it always was.
    if (regular_ && !hold_file(fd, holder_)) {
        ::close(fd);
        error = "in use by " + holder_ + ", another program on the emulator; it is left as it is";
        return false;
    }
    if (regular_ && ::ftruncate(fd, 0) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    say_ = std::move(say);
    written_ = 0;
    lines_ = 0;
    return true;
}

void TraceFile::close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void TraceFile::fail(int error, bool cut_mid_line)
{
    std::string where = "it ends after line " + std::to_string(lines_);
    if (cut_mid_line) {
        // Cut back to the last whole line where the file allows it.
        if (regular_ && ::ftruncate(fd_, written_) == 0) {
            cut_mid_line = false;
        } else {
            where += ", in the middle of the next one";
        }
    }
    close();
    if (say_) {
        say_("cannot write the trace file " + path_ + " (" + std::strerror(error) + "); " + where +
             ", and nothing more is traced");
    }
}

void TraceFile::line(const std::string &text)
{
    if (fd_ < 0) return;
    buffer_.assign(text);
    buffer_ += '\n';
    const char *p = buffer_.data();
    size_t left = buffer_.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            fail(n < 0 ? errno : EIO, left != buffer_.size());
            return;
        }
        p += n;
        left -= size_t(n);
    }
    written_ += off_t(buffer_.size());
    ++lines_;
}

}  // namespace epd_sim
