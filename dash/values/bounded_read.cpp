/*
 * Reads a whole regular file under a byte limit, and finds the folder part of a path. One
 * descriptor serves both the type check and the reading, so the file that was checked is the file
 * that is read. Failures return false with the path and the reason in `why`.
 */
#include "bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace epd_dash {

bool read_file_bounded(const std::string &path, uint64_t max_bytes, std::string &out, std::string &why)
{
    out.clear();
    // O_NONBLOCK: a FIFO with no writer must not stop the program.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        why = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = path + ": not a regular file";
        ::close(fd);
        return false;
    }
    char block[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = path + ": cannot read: " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        // Counting the bytes read, not the size fstat gave, also holds for a file that grows
        // meanwhile. Exactly `max_bytes` bytes still pass.
        if (out.size() + uint64_t(n) > max_bytes) {
            why = path + ": larger than " + std::to_string(max_bytes) + " bytes";
            out.clear();
            ::close(fd);
            return false;
        }
        out.append(block, size_t(n));
    }
    ::close(fd);
    return true;
}

std::string folder_of(const std::string &path)
{
    // "a/b.txt" gives "a", and "/b.txt" gives "/" where a plain cut would leave an empty string.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/"
                                                         : path.substr(0, slash);
}

}  // namespace epd_dash
