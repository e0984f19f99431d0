// Whole files in and out: reading with one clear line for each way it can fail, and writing
// so that a failure never leaves a partial file and a reader never sees one, without ever
// replacing what is not a regular file (see write_files).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "picture.h"

namespace epd_image {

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

namespace detail {

// Writes all of `bytes` to `fd`; false with errno set when it cannot.
inline bool write_all(int fd, const std::vector<uint8_t> &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// Follows `path` through symbolic links to what they end at: on return `path` names a thing
// that is not a link, or the missing file a dangling link names, and `exists` says which.
// A relative link is read from the folder the link is in. False, with errno set, when the
// chain loops or cannot be read.
inline bool follow_links(std::string &path, struct stat &st, bool &exists)
{
    for (int hops = 0;; hops++) {
        if (::lstat(path.c_str(), &st) != 0) {
            exists = false;
            return errno == ENOENT;
        }
        exists = true;
        if (!S_ISLNK(st.st_mode)) return true;
        if (hops == 40) {  // as the kernel's own limit
            errno = ELOOP;
            return false;
        }
        std::string target(size_t(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
        ssize_t n;
        while ((n = ::readlink(path.c_str(), target.data(), target.size())) >= ssize_t(target.size())) {
            target.resize(target.size() * 2);  // the link changed under us and grew
        }
        if (n <= 0) {
            if (n == 0) errno = ENOENT;
            return false;
        }
        target.resize(size_t(n));
        const size_t slash = path.find_last_of('/');
        path = target[0] == '/' || slash == std::string::npos ? target : path.substr(0, slash + 1) + target;
    }
}

}  // namespace detail

namespace detail {

// A second name for the file at `target` (a hard link, or where the folder takes none a
// copy), so that it can be put back after `target` is replaced. False, with errno set, when
// neither can be made.
inline bool keep_aside(const std::string &target, std::string &backup)
{
    for (int attempt = 0; attempt < 100; attempt++) {
        std::string name = target + ".oldXXXXXX";
        const int fd = ::mkstemp(name.data());  // a name no one else has
        if (fd < 0) return false;
        ::close(fd);
        ::unlink(name.c_str());
        if (::link(target.c_str(), name.c_str()) == 0) {
            backup = name;
            return true;
        }
        if (errno == EEXIST) continue;
        if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK && errno != EXDEV) return false;
        std::vector<uint8_t> bytes;
        std::string ignored;
        const int copy = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (copy < 0) return false;
        const bool ok = read_whole_file(target, bytes, ignored) && write_all(copy, bytes);
        const int saved = errno;
        if (::close(copy) != 0 || !ok) {
            ::unlink(name.c_str());
            errno = ok ? errno : saved;
            return false;
        }
        backup = name;
        return true;
    }
    errno = EEXIST;
    return false;
}

}  // namespace detail

// For tests: a step run before the rename of output `index` (in the order given), to make
// the file system fail it.
struct WriteSteps {
    std::function<void(size_t index)> before_rename;
};

// Writes every output whole, or says which one failed and why in `error`. How each is
// written depends on what is at its path:
// - "-" is standard output;
// - nothing or a regular file: written under a temporary name in the same folder and renamed
//   over the path once all outputs are complete, so a reader never sees half a file; a file
//   replaced keeps its permissions (and its owner, where this user may give it);
// - a symbolic link (or a chain of them) to a regular file: the same for the file at the end
//   of the chain, so the link stays a link; a dangling link gets the file it names made, as
//   cp makes it;
// - anything else that exists (a device, a FIFO, or a link to one): opened and written in
//   place, never replaced, so /dev/null stays a device and a FIFO's reader gets the bytes
//   (with no reader yet, the write waits for one, as a shell's redirection does). A socket
//   cannot be opened, so that output fails and the socket stays. A folder fails too.
// Every temporary is written first, then each file to be replaced gets a second name (a hard
// link beside it), then the in-place outputs are written, then the renames are made. A
// failure before the renames leaves no regular output changed and no temporary behind; a
// rename that fails puts back every file renamed over before it (and removes the ones that
// were new), so the regular outputs of one run all change or none does. An in-place output
// that was already written cannot be taken back.
inline bool write_files(const std::vector<Output> &outputs, std::string &error,
                        const WriteSteps *steps = nullptr)
{
    struct Plan {
        const Output *output = nullptr;
        std::string target;     // the file renamed over, or the path written in place
        std::string temporary;  // empty: written in place
        bool existed = false;   // a regular file was at the target
        struct stat was {};     // and what it was
        std::string backup;     // its second name, once made
        bool renamed = false;
    };
    std::vector<Plan> plans;
    auto discard = [&] {
        // Back as it was, in the reverse order of the renames.
        for (auto p = plans.rbegin(); p != plans.rend(); ++p) {
            if (p->renamed && !p->backup.empty()) {
                // A file that cannot be put back keeps its second name, for the user to find.
                ::rename(p->backup.c_str(), p->target.c_str());
                continue;
            }
            if (p->renamed) ::unlink(p->target.c_str());
            if (!p->temporary.empty() && !p->renamed) ::unlink(p->temporary.c_str());
            if (!p->backup.empty()) ::unlink(p->backup.c_str());
        }
    };
    auto fail = [&](const Output &o, int code) {
        error = "cannot write " + (o.path == "-" ? std::string("standard output") : o.path) + ": " +
                std::strerror(code);
        discard();
        return false;
    };
    // mkstemp makes the file private; a new output gets the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);

    for (const Output &o : outputs) {
        Plan plan;
        plan.output = &o;
        plan.target = o.path;
        if (o.path != "-") {
            struct stat st {};
            bool exists = false;
            if (!detail::follow_links(plan.target, st, exists)) return fail(o, errno);
            if (exists && S_ISDIR(st.st_mode)) return fail(o, EISDIR);
            if (!exists || S_ISREG(st.st_mode)) {
                plan.temporary = plan.target + ".partXXXXXX";
                plan.existed = exists;
                plan.was = st;
            } else {
                plan.target = o.path;  // opened as given: the kernel follows the links
            }
        }
        if (plan.temporary.empty()) {
            plans.push_back(std::move(plan));
            continue;
        }
        const int fd = ::mkstemp(plan.temporary.data());
        if (fd < 0) return fail(o, errno);
        plans.push_back(plan);
        const bool written = detail::write_all(fd, o.bytes);
        const int saved = errno;
        if (plan.existed) {
            if (::fchown(fd, plan.was.st_uid, plan.was.st_gid) != 0) {
                // Not this user's to give: the file becomes this user's, as an editor's save does.
            }
            ::fchmod(fd, plan.was.st_mode & 07777);
        } else {
            ::fchmod(fd, 0666 & ~mask);
        }
        if (!written) {
            ::close(fd);
            return fail(o, saved);
        }
        if (::close(fd) != 0) return fail(o, errno);
    }
    for (Plan &p : plans) {
        if (p.existed && !detail::keep_aside(p.target, p.backup)) return fail(*p.output, errno);
    }
    for (const Plan &p : plans) {
        if (!p.temporary.empty()) continue;
        if (p.output->path == "-") {
            if (!detail::write_all(STDOUT_FILENO, p.output->bytes)) return fail(*p.output, errno);
            continue;
        }
        // No O_CREAT: what was there a moment ago is written, or nothing is.
        const int fd = ::open(p.target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return fail(*p.output, errno);
        const bool written = detail::write_all(fd, p.output->bytes);
        const int saved = errno;
        if (::close(fd) != 0 && written) return fail(*p.output, errno);
        if (!written) return fail(*p.output, saved);
    }
    for (size_t i = 0; i < plans.size(); i++) {
        Plan &p = plans[i];
        if (p.temporary.empty()) continue;
        if (steps && steps->before_rename) steps->before_rename(i);
        if (::rename(p.temporary.c_str(), p.target.c_str()) != 0) return fail(*p.output, errno);
        p.renamed = true;
    }
    for (Plan &p : plans) {
        if (!p.backup.empty()) ::unlink(p.backup.c_str());
    }
    return true;
}

inline bool write_file(const std::string &path, std::vector<uint8_t> bytes, std::string &error)
{
    return write_files({Output{path, std::move(bytes)}}, error);
}

}  // namespace epd_image
