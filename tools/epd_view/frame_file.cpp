// Opening the folder's pictures.
#include "frame_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "folder_watch.h"

namespace epd_view {
namespace {

// Larger than any frame the emulator writes, by far.
constexpr off_t kLargestPicture = 64 * 1024 * 1024;

std::string real_path(const std::string &path)
{
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

}  // namespace

int open_in_folder(const std::string &folder, const std::string &name, struct stat &st)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return -1;
    const std::string root = real_path(folder);
    const std::string real = real_path(folder + "/" + name);
    if (root.empty() || real.size() <= root.size() + 1 || real.compare(0, root.size(), root) != 0 ||
        (root != "/" && real[root.size()] != '/')) {
        return -1;
    }
    // The real path, not followed again: a link put there since is not taken either.
    const int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool read_whole_picture(const std::string &folder, const std::string &name, std::vector<uint8_t> &bytes)
{
    struct stat st {};
    const int fd = open_in_folder(folder, name, st);
    if (fd < 0) return false;
    bool read_all = st.st_size > 0 && st.st_size <= kLargestPicture;
    if (read_all) {
        bytes.resize(size_t(st.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, off_t(done));
            if (n <= 0) break;
            done += size_t(n);
        }
        // Cut short while read: not whole, as the end chunk's check says too.
        bytes.resize(done);
    }
    ::close(fd);
    return read_all && png_bytes_complete(bytes);
}

}  // namespace epd_view
