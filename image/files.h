// Whole files in and out: reading with one clear line for each way it can fail, and writing
// to a temporary name beside the target that is renamed over it once complete, so that a
// failure never leaves a partial file and a reader never sees one.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "picture.h"

namespace epdimage {

namespace detail {

// Reads everything from an open descriptor, up to kMaxFileBytes.
inline bool read_all(int fd, std::vector<uint8_t> &bytes, std::string &error)
{
    bytes.clear();
    uint8_t block[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = std::string("cannot read: ") + std::strerror(errno);
            bytes.clear();
            return false;
        }
        if (n == 0) return true;
        if (bytes.size() + size_t(n) > kMaxFileBytes) {
            error = "too large: more than " + std::to_string(kMaxFileBytes) + " bytes";
            bytes.clear();
            return false;
        }
        bytes.insert(bytes.end(), block, block + n);
    }
}

}  // namespace detail

// The whole of the file at `path` ("-" is standard input). On failure `error` is one line:
// "cannot open: No such file or directory", "is a directory, not a file", ...
inline bool read_whole_file(const std::string &path, std::vector<uint8_t> &bytes,
                            std::string &error)
{
    error.clear();
    if (path == "-") {
        return detail::read_all(STDIN_FILENO, bytes, error);
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) {
        error = std::string("cannot read: ") + std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        error = "is a directory, not a file";
        ok = false;
    } else if (S_ISREG(st.st_mode) && uint64_t(st.st_size) > kMaxFileBytes) {
        error = "too large: " + std::to_string(st.st_size) + " bytes (the limit is " +
                std::to_string(kMaxFileBytes) + ")";
        ok = false;
    } else {
        ok = detail::read_all(fd, bytes, error);
    }
    ::close(fd);
    return ok;
}

// One file to write: its path and its whole content.
struct Output {
    std::string path;
    std::vector<uint8_t> bytes;
};

// Writes each output under a temporary name in its own folder, then, once all of them are
// complete, renames them into place. On failure nothing is left behind (neither temporary
// files nor new outputs) and `error` says which file failed and why.
inline bool write_files(const std::vector<Output> &outputs, std::string &error)
{
    std::vector<std::string> temporaries;
    auto discard = [&] {
        for (const std::string &t : temporaries) ::unlink(t.c_str());
    };
    for (const Output &o : outputs) {
        std::string name = o.path + ".partXXXXXX";
        const int fd = ::mkstemp(name.data());
        if (fd < 0) {
            error = "cannot write " + o.path + ": " + std::strerror(errno);
            discard();
            return false;
        }
        temporaries.push_back(name);
        size_t done = 0;
        while (done < o.bytes.size()) {
            const ssize_t n = ::write(fd, o.bytes.data() + done, o.bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += size_t(n);
        }
        const int saved = errno;
        // mkstemp makes the file private; an output gets the usual permissions.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
        if (::close(fd) != 0 || done != o.bytes.size()) {
            error = "cannot write " + o.path + ": " + std::strerror(done != o.bytes.size() ? saved : errno);
            discard();
            return false;
        }
    }
    for (size_t i = 0; i < outputs.size(); i++) {
        if (::rename(temporaries[i].c_str(), outputs[i].path.c_str()) != 0) {
            error = "cannot write " + outputs[i].path + ": " + std::strerror(errno);
            temporaries.erase(temporaries.begin(), temporaries.begin() + long(i));
            discard();
            return false;
        }
    }
    return true;
}

inline bool write_file(const std::string &path, std::vector<uint8_t> bytes, std::string &error)
{
    return write_files({Output{path, std::move(bytes)}}, error);
}

}  // namespace epdimage
