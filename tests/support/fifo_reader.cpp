#include "fifo_reader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

FifoReader::FifoReader(std::string path) : path_(std::move(path))
{
    if (::mkfifo(path_.c_str(), 0600) != 0) {
        ADD_FAILURE() << "cannot make the pipe " << path_ << ": " << std::strerror(errno);
        return;
    }
    // Opened without waiting for a writer and polled, so that the reader always stops when
    // told, even when no writer came or the pipe was replaced under it.
    reader_ = std::thread([this] {
        int fd = -1;
        char block[4096];
        while (!stop_) {
            if (fd < 0 && (fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
                ADD_FAILURE() << "cannot read the pipe " << path_ << ": " << std::strerror(errno);
                return;
            }
            struct stat st {};
            if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) {
                ADD_FAILURE() << path_ << " is no longer a pipe";
                ::close(fd);
                return;
            }
            pollfd ready{fd, POLLIN, 0};
            if (::poll(&ready, 1, 10) <= 0) continue;
            const ssize_t n = ::read(fd, block, sizeof block);
            if (n > 0) {
                received_.append(block, size_t(n));
            } else if (n == 0) {
                // The writer closed: until the pipe is opened afresh, it would read as ended.
                ::close(fd);
                fd = -1;
            }
        }
        if (fd >= 0) {
            ssize_t n;
            while ((n = ::read(fd, block, sizeof block)) > 0) received_.append(block, size_t(n));
            ::close(fd);
        }
    });
}

FifoReader::~FifoReader() { take(); }

std::string FifoReader::take()
{
    if (!reader_.joinable()) return {};
    stop_ = true;
    reader_.join();
    return std::move(received_);
}
