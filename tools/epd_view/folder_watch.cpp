// The watcher of a picture folder.
#include "folder_watch.h"

#include "frame_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

namespace epd_view {
namespace {

constexpr size_t kLongestFacts = 64 * 1024;
constexpr int kMissingFolderPollMs = 200;
constexpr int kRescanWithoutInotifyMs = 1000;
// How often a linked folder is looked at for a new target while nothing happens.
constexpr int kLinkCheckMs = 250;

// stat follows symbolic links, so a link to a folder counts as one; a missing path and a plain
// file both give false.
bool is_folder(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Numbers below 1000 are padded to four digits and longer ones are written whole: 7 with ".png"
// gives "/frame-0007.png", 100000 gives "/frame-100000.png". The slash is part of the name, so
// folder comes without one.
std::string frame_file(const std::string &folder, uint32_t number, const char *suffix)
{
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%04u%s", number, suffix);
    return folder + name;
}

}  // namespace

bool frame_number(const std::string &name, const char *suffix, uint32_t &number)
{
    static const std::string prefix = "frame-";
    const size_t suffix_length = std::strlen(suffix);
    // The length test comes first: it asks for at least four digits and keeps name.size() -
    // suffix_length from wrapping below zero in the compare after it.
    if (name.size() < prefix.size() + 4 + suffix_length || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix_length, suffix_length, suffix) != 0) {
        return false;
    }
    uint64_t value = 0;
    for (size_t i = prefix.size(); i < name.size() - suffix_length; i++) {
        const char c = name[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + uint64_t(c - '0');
        // Checked after each digit, so value is at most UINT32_MAX before the next multiplication
        // and the 64-bit sum cannot wrap. frame-99999999999.png is refused here, and number is
        // left as it was.
        if (value > UINT32_MAX) return false;
    }
    number = uint32_t(value);
    return true;
}

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kEnd[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

bool png_bytes_complete(const std::vector<uint8_t> &bytes)
{
    return bytes.size() >= 20 && std::memcmp(bytes.data(), kSignature, 8) == 0 &&
           std::memcmp(bytes.data() + bytes.size() - 12, kEnd, 12) == 0;
}

namespace {

bool is_whole_png(int fd, const struct stat &st)
{
    uint8_t head[8], tail[12];
    return S_ISREG(st.st_mode) && st.st_size >= 20 && ::pread(fd, head, 8, 0) == 8 &&
           ::pread(fd, tail, 12, st.st_size - 12) == 12 && std::memcmp(head, kSignature, 8) == 0 &&
           std::memcmp(tail, kEnd, 12) == 0;
}

// Which folder a path names now: a link to the folder may be pointed elsewhere meanwhile.
bool same_folder(const std::string &path, dev_t device, ino_t inode)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && st.st_dev == device && st.st_ino == inode;
}

}  // namespace

bool png_is_complete(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    const bool whole = ::fstat(fd, &st) == 0 && is_whole_png(fd, st);
    ::close(fd);
    return whole;
}

std::string read_facts(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return "";
    struct stat st {};
    std::string text;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        text.resize(kLongestFacts);
        const ssize_t n = ::pread(fd, text.data(), text.size(), 0);
        // A failed or empty read leaves "". A first line longer than the buffer is cut at 65536
        // bytes, and text with no line feed is returned whole.
        text.resize(n > 0 ? size_t(n) : 0);
    }
    ::close(fd);
    // A copy of the first line alone: the read buffer's capacity stays behind, or each of
    // the few hundred frames kept would hold on to all of it.
    return text.substr(0, text.find('\n'));
}

bool read_record(const std::string &folder, uint32_t number, FrameRecord &record)
{
    const std::string name = frame_file(folder, number, ".png").substr(folder.size() + 1);
    struct stat st {};
    const int fd = open_in_folder(folder, name, st);
    if (fd < 0) return false;
    const bool whole = is_whole_png(fd, st);
    ::close(fd);
    if (!whole) return false;
    record.number = number;
    record.name = name;
    record.facts = read_facts(frame_file(folder, number, ".json"));
    record.version = std::to_string(st.st_ino) + "-" + std::to_string(st.st_mtim.tv_sec) + "." +
                     std::to_string(st.st_mtim.tv_nsec) + "-" + std::to_string(st.st_size);
    return true;
}

FolderWatch::FolderWatch(std::string folder, FrameIndex &index)
    : folder_(std::move(folder)), index_(index), wake_fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

FolderWatch::~FolderWatch()
{
    stop();
    if (wake_fd_ >= 0) ::close(wake_fd_);
}

void FolderWatch::start()
{
    thread_ = std::thread([this] { run(); });
}

void FolderWatch::stop()
{
    stopping_ = true;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_fd_, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
}

void FolderWatch::pause_ms(int ms)
{
    pollfd p{wake_fd_, POLLIN, 0};
    if (!stopping_) ::poll(&p, 1, ms);
}

// The newest frames by number, kept in a heap of the capacity's size as the folder is
// read, so a folder of a hundred thousand frames costs no more memory than one of three.
void FolderWatch::scan()
{
    // A min-heap: top() is the smallest number kept, the one to give up when a larger one turns
    // up. With a capacity of 3, the numbers 3, 9, 10, 11 and 12 in any order leave 10, 11 and 12.
    std::priority_queue<uint32_t, std::vector<uint32_t>, std::greater<uint32_t>> newest;
    DIR *dir = ::opendir(folder_.c_str());
    if (!dir) {
        index_.replace({}, false);
        return;
    }
    while (const dirent *entry = ::readdir(dir)) {
        uint32_t number = 0;
        if (!frame_number(entry->d_name, ".png", number)) continue;
        if (newest.size() < index_.capacity()) {
            newest.push(number);
        } else if (number > newest.top()) {
            newest.pop();
            newest.push(number);
        }
    }
    ::closedir(dir);
    std::vector<FrameRecord> records;
    records.reserve(newest.size());
    // The heap empties smallest first, which gives replace() the oldest-first order it needs. A
    // picture not yet whole is dropped here without an older one taking its place: if 12 is cut
    // short, 10 and 11 remain.
    for (; !newest.empty(); newest.pop()) {
        FrameRecord record;
        if (read_record(folder_, newest.top(), record)) records.push_back(std::move(record));
    }
    index_.replace(std::move(records), true);
}

void FolderWatch::on_event(const std::string &name, uint32_t mask)
{
    uint32_t number = 0;
    if (frame_number(name, ".png", number)) {
        if (mask & (IN_DELETE | IN_MOVED_FROM)) {
            // Only the name is needed, as the file is already gone from the folder.
            index_.remove(number);
            return;
        }
        // Written whole and closed, or renamed into place: a picture still being written
        // is taken when its writer closes it.
        FrameRecord record;
        // The line is read along with the picture, so a .json written before its picture is picked
        // up here.
        if (read_record(folder_, number, record)) index_.add(std::move(record));
    } else if (frame_number(name, ".json", number) && (mask & (IN_CLOSE_WRITE | IN_MOVED_TO))) {
        FrameRecord record;
        // A line that comes after its picture: the record is read again and add() replaces the one
        // kept. While the picture is not whole nothing is added, and the picture's own event does
        // it later.
        if (read_record(folder_, number, record)) index_.add(std::move(record));
    }
}

bool FolderWatch::follow()
{
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return false;
    const uint32_t events = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                            IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    if (::inotify_add_watch(fd, folder_.c_str(), events) < 0) {
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        ::close(fd);
        return missing;  // gone again: waited for once more; else no inotify here
    }
    struct stat watched {};
    if (::stat(folder_.c_str(), &watched) != 0) {
        ::close(fd);
        return true;
    }
    scan();  // after the watch is set, so that nothing written meanwhile is missed
    alignas(inotify_event) char buffer[64 * 1024];
    bool folder_gone = false;
    while (!stopping_ && !folder_gone) {
        pollfd p[2] = {{fd, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
        const int ready = ::poll(p, 2, kLinkCheckMs);
        if (stopping_) break;
        // The watch stays on the folder it was set on: a link now pointing elsewhere is
        // followed to its new target.
        folder_gone = !same_folder(folder_, watched.st_dev, watched.st_ino);
        if (ready <= 0 || folder_gone) continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        for (ssize_t at = 0; at < n;) {
            const auto *e = reinterpret_cast<const inotify_event *>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + e->len);
            if (e->mask & IN_Q_OVERFLOW) {
                scan();
            } else if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                folder_gone = true;
            } else if (e->len > 0) {
                on_event(e->name, e->mask);
            }
        }
    }
    ::close(fd);
    return true;
}

void FolderWatch::run()
{
    bool said_missing = false;
    while (!stopping_) {
        if (!is_folder(folder_)) {
            // Told once for each absence, not at every poll.
            if (!said_missing) index_.replace({}, false);
            said_missing = true;
            pause_ms(kMissingFolderPollMs);
            continue;
        }
        said_missing = false;
        if (!follow()) {
            scan();  // no inotify: the folder read afresh each second
            pause_ms(kRescanWithoutInotifyMs);
        }
    }
}

}  // namespace epd_view
