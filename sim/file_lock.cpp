// Holds through flock(2), and the holder's pid from the kernel's list of locks.
#include "file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace epd_sim {
namespace {

// The pid /proc/locks gives for a flock on the file `st` describes, or 0. Its lines read
// "3: FLOCK  ADVISORY  WRITE 1234 fe:00:408224 0 EOF" (device in hex, inode in decimal).
long flock_holder(const struct stat &st)
{
    char device[64];
    std::snprintf(device, sizeof device, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream words(line);
        std::string number, kind, mode, access, where;
        long pid = 0;
        if (!(words >> number >> kind)) continue;
        if (kind == "->") continue;  // a waiter, not a holder
        if (words >> mode >> access >> pid >> where && kind == "FLOCK" && where == device) {
            return pid;
        }
    }
    return 0;
}

}  // namespace

bool hold_file(int fd, std::string &holder)
{
    holder.clear();
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK) return true;
    struct stat st {};
    const long pid = ::fstat(fd, &st) == 0 ? flock_holder(st) : 0;
    holder = pid > 0 ? "process " + std::to_string(pid) : "another program";
    return false;
}

FolderHold::~FolderHold() { release(); }

FolderHold::FolderHold(FolderHold &&other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

FolderHold &FolderHold::operator=(FolderHold &&other) noexcept
{
    if (this != &other) {
        release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

void FolderHold::release()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool FolderHold::take(const std::string &dir, std::string &holder, std::string &error)
{
    release();
    holder.clear();
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open the picture folder " + dir + "/: " + std::strerror(errno);
        return false;
    }
    if (!hold_file(fd, holder)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

}  // namespace epd_sim
