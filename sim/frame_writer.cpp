// One panel's pictures: the frames with their lines, latest.png, the run's animation.
#include "frame_writer.h"

#include "files.h"
#include "frame_picture.h"
#include "run_animation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace epd_sim {
namespace {

// "frame-" and four or more digits, then `suffix`: the names FrameWriter gives.
bool is_frame_name(const std::string &name, const std::string &suffix)
{
    const std::string prefix = "frame-";
    if (name.size() < prefix.size() + 4 + suffix.size() || name.rfind(prefix, 0) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    const auto digits = name.begin() + long(prefix.size()), end = name.end() - long(suffix.size());
    return std::all_of(digits, end, [](char c) { return c >= '0' && c <= '9'; });
}

bool is_regular(const std::string &path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A name one of this writer's files had on its way to `name` (frame-NNNN.png or latest.png),
// left by a run killed before its rename: .part and a pid (latest.png's second name), or
// .part or .old and mkstemp's six letters and digits (a whole-file write).
bool is_temporary_of(const std::string &entry, const std::string &name)
{
    if (entry.size() <= name.size() || entry.compare(0, name.size(), name) != 0) return false;
    const std::string rest = entry.substr(name.size());
    auto all = [](const std::string &text, bool digits_only) {
        return !text.empty() && std::all_of(text.begin(), text.end(), [digits_only](char c) {
            const auto u = static_cast<unsigned char>(c);
            return digits_only ? std::isdigit(u) != 0 : std::isalnum(u) != 0;
        });
    };
    for (const std::string mark : {".part", ".old"}) {
        if (rest.compare(0, mark.size(), mark) != 0) continue;
        const std::string tail = rest.substr(mark.size());
        return (tail.size() == 6 && all(tail, false)) || (mark == ".part" && all(tail, true));
    }
    return false;
}

// A frame, its line, or a temporary of either or of latest.png.
bool is_leftover(const std::string &name)
{
    if (is_frame_name(name, ".png") || is_frame_name(name, ".json") || is_temporary_of(name, "latest.png")) {
        return true;
    }
    for (const std::string suffix : {".png", ".json"}) {
        const size_t end = name.find(suffix + ".");
        if (end == std::string::npos) continue;
        const std::string target = name.substr(0, end + suffix.size());
        if (is_frame_name(target, suffix) && is_temporary_of(name, target)) return true;
    }
    return false;
}

// What an earlier run left would mix with this one's: its frames and lines, and the
// temporaries of a run killed mid-frame. Only regular files of the names this writer gives
// go: a link, a FIFO or a person's own frame-notes.png is not ours.
void clear_old_frames(const fs::path &dir)
{
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        std::error_code kind;
        if (is_leftover(name) && entry.symlink_status(kind).type() == fs::file_type::regular) {
            fs::remove(entry.path(), ec);
        }
    }
}

// latest.png as a second name of the frame's file: a rename over the last one drops a name,
// where a copy would free a file every frame. False when the folder cannot link (some
// filesystems have no hard links), and the caller copies.
bool link_as_latest(const std::string &frame, const std::string &latest)
{
    const std::string temporary = latest + ".part" + std::to_string(::getpid());
    ::unlink(temporary.c_str());  // left by a run that was killed
    if (::link(frame.c_str(), temporary.c_str()) != 0) return false;
    if (::rename(temporary.c_str(), latest.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// A frame's line under its own new name (the folder's old frames are gone): written in
// place, since nobody reads it before its picture appears, and removed if it cannot be
// written whole. False with `error` set; a name taken by something else (a link, a FIFO)
// is not written through here, and the caller writes it as any output.
bool write_new_file(const std::string &path, const std::string &text, bool &taken, std::string &error)
{
    taken = false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        taken = errno == EEXIST;
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    bool ok = epd_image::detail::write_all(fd, bytes);
    int code = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        ::unlink(path.c_str());
        error = "cannot write " + path + ": " + std::strerror(code);
    }
    return ok;
}

bool missing_or_regular(const std::string &path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) != 0 ? errno == ENOENT : S_ISREG(st.st_mode);
}

std::string frame_name(uint32_t number, const char *suffix)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%04u%s", number, suffix);
    return name;
}

}  // namespace

FrameWriter::FrameWriter() = default;

FrameWriter::FrameWriter(FrameSettings settings, Say say, Say started)
    : settings_(std::move(settings)), say_(std::move(say)), started_(std::move(started))
{
    if (!settings_.animation.empty()) {
        animation_ = std::make_unique<RunAnimation>(settings_.animation, say_);
    }
}

FrameWriter::~FrameWriter() = default;
FrameWriter::FrameWriter(FrameWriter &&) noexcept = default;
FrameWriter &FrameWriter::operator=(FrameWriter &&) noexcept = default;

void FrameWriter::note_finding(const std::string &line)
{
    if (!settings_.dir.empty() && !failed_) findings_.add(line);
}

void FrameWriter::finish()
{
    if (animation_) animation_->finish();
}

bool FrameWriter::start_folder()
{
    std::error_code ec;
    fs::create_directories(settings_.dir, ec);
    if (ec || !fs::is_directory(settings_.dir)) {
        failed_ = true;
        if (say_) {
            say_("cannot make the picture folder " + settings_.dir + "/: " +
                 (ec ? ec.message() : std::string("not a folder")) + "; no pictures are written");
        }
        return false;
    }
    if (!hold_.taken() && !take_hold()) return false;
    clear_old_frames(settings_.dir);
    folder_ready_ = true;
    if (started_) started_(settings_.dir);
    return true;
}

bool FrameWriter::take_hold()
{
    std::string holder, error;
    if (hold_.take(settings_.dir, holder, error)) return true;
    failed_ = true;
    if (holder.empty()) {
        if (say_) say_(error + "; no pictures are written");
        return false;
    }
    const std::string line = "the picture folder " + settings_.dir + "/ is in use by " + holder +
                             ", another program on the emulator; its pictures are left as they are";
    if (held_) {
        held_(line);
    } else if (say_) {
        say_(line + ", and this panel writes none");
    }
    return false;
}

void FrameWriter::hold_existing_folder()
{
    std::error_code ec;
    if (settings_.dir.empty() || failed_ || hold_.taken() || !fs::is_directory(settings_.dir, ec)) return;
    take_hold();
}

// With a limit, the frame that falls out of it goes, with its line.
void FrameWriter::forget_old_frame()
{
    if (settings_.keep == 0 || number_ <= settings_.keep) return;
    const uint32_t old = number_ - settings_.keep;
    for (const char *suffix : {".png", ".json"}) {
        const std::string path = (fs::path(settings_.dir) / frame_name(old, suffix)).string();
        if (is_regular(path)) ::unlink(path.c_str());
    }
}

bool FrameWriter::write_frame(const std::vector<uint8_t> &png, const FrameFacts &facts,
                              const RamWrites &windows)
{
    const uint32_t number = number_ + 1;
    const fs::path dir(settings_.dir);
    const std::string name = frame_name(number, ".png");
    const std::string line = frame_sidecar_line(name, number, facts, findings_, windows);
    findings_.clear();
    // The line goes first, so a viewer that sees the picture finds it; latest.png last. A
    // picture replaces a regular file whole, never seen half written; a FIFO or a link there
    // is written through.
    const std::string json = (dir / frame_name(number, ".json")).string();
    const std::string frame = (dir / name).string();
    const std::string latest = (dir / "latest.png").string();
    std::string error;
    bool taken = false;
    bool written = write_new_file(json, line, taken, error);
    if (!written && taken) {
        written = epd_image::write_file(json, std::vector<uint8_t>(line.begin(), line.end()), error);
    }
    if (written && !epd_image::write_file(frame, png, error)) {
        written = false;
        ::unlink(json.c_str());  // a line without its picture would name a frame that is not there
    }
    if (written && !(missing_or_regular(latest) && link_as_latest(frame, latest))) {
        written = epd_image::write_file(latest, png, error);
    }
    if (!written) {
        failed_ = true;
        if (say_) say_(error + "; no more pictures are written");
        return false;
    }
    number_ = number;
    last_ = frame;
    forget_old_frame();
    return true;
}

void FrameWriter::write(const PanelController &controller, const FrameFacts &facts)
{
    const bool frames = !settings_.dir.empty() && !failed_;
    if (!frames && !animation_) return;
    if (frames && !folder_ready_ && !start_folder()) {
        if (!animation_) return;
    }

    landscape_picture(controller, picture_);
    std::string error;
    if (!epd_image::encode_palette_png(picture_, uint32_t(std::clamp(settings_.scale, 1, 16)), png_,
                                       error)) {
        if (!failed_ && say_) say_(error + "; no more pictures are written");
        failed_ = true;
        animation_.reset();
        return;
    }
    if (!settings_.dir.empty() && !failed_) write_frame(png_, facts, controller.ram_writes());
    if (animation_) animation_->add(png_, facts.start_ns);
}

}  // namespace epd_sim
