// The APNG of a run: the frames' own compressed pixels, each behind a frame control chunk
// that says how long it shows.
#include "run_animation.h"

#include "png_palette.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace epd_sim {
namespace {

// Builds one animated PNG from a run's still PNGs by wrapping their compressed data anew, without
// decoding a pixel. The first add() opens a temporary file and writes the header chunks; each
// later add() first writes the frame before it, whose duration is known only then. finish() writes
// the last frame, fills in the frame count and renames the file into place. The first failure
// removes the temporary file and makes later calls do nothing.
constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// An APNG frame's delay is a fraction of two 16-bit numbers: milliseconds over 1000.
constexpr int64_t kLongestDelayMs = 65535;
// Two frames within the same millisecond would get a delay of 0, which APNG defines as "as fast as
// possible"; they get 10 ms instead.
constexpr int64_t kShortestDelayMs = 10;

void append_be32(std::vector<uint8_t> &out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

void append_be16(std::vector<uint8_t> &out, uint16_t value)
{
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

}  // namespace

RunAnimation::RunAnimation(std::string path, Say say) : path_(std::move(path)), say_(std::move(say)) {}

RunAnimation::~RunAnimation() { finish(); }

// Acts on the first failure only. `error` is a copy, so the close and unlink here cannot change
// the reason that is printed.
void RunAnimation::fail(const std::string &what, int error)
{
    if (failed_) return;
    failed_ = true;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    if (say_) {
        say_("cannot write the animation " + path_ + " (" + what + ": " + std::strerror(error) +
             "); it is not written");
    }
}

// Loops because write() may take fewer bytes than asked. Once this returns false, fail() has
// already run, so callers only have to return.
bool RunAnimation::put(const void *bytes, size_t count)
{
    const auto *p = static_cast<const uint8_t *>(bytes);
    while (count > 0) {
        const ssize_t n = ::write(fd_, p, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            fail("writing it", n < 0 ? errno : EIO);
            return false;
        }
        p += n;
        count -= size_t(n);
    }
    return true;
}

bool RunAnimation::put_chunk(const char *type, const std::vector<uint8_t> &data)
{
    std::vector<uint8_t> chunk;
    chunk.reserve(data.size() + 12);
    append_be32(chunk, uint32_t(data.size()));
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    // The CRC covers the type and the data but not the length, hence the 4 bytes skipped.
    append_be32(chunk, epd_image::png_crc32(0, chunk.data() + 4, data.size() + 4));
    return put(chunk.data(), chunk.size());
}

bool RunAnimation::begin(const std::vector<uint8_t> &png)
{
    std::vector<epd_image::PngChunk> chunks;
    // IHDR must come first with 13 bytes: reading the size below and the fixed offset of the frame
    // count both depend on it.
    if (!epd_image::png_chunks(png, chunks) || chunks.empty() ||
        std::strcmp(chunks[0].type, "IHDR") != 0 || chunks[0].length != 13) {
        fail("the first frame is not a PNG", EINVAL);
        return false;
    }
    for (const epd_image::PngChunk &c : chunks) {
        if (std::strcmp(c.type, "IHDR") == 0) ihdr_.assign(c.data, c.data + c.length);
        if (std::strcmp(c.type, "PLTE") == 0) plte_.assign(c.data, c.data + c.length);
    }
    width_ = epd_image::read_be32(ihdr_.data());
    height_ = epd_image::read_be32(ihdr_.data() + 4);

    temporary_ = path_ + ".partXXXXXX";
    fd_ = ::mkstemp(temporary_.data());
    if (fd_ < 0) {
        const int error = errno;
        // No file was made, so fail() must find no name to unlink.
        temporary_.clear();
        fail("making it", error);
        return false;
    }
    // mkstemp makes the file private to its owner. The umask can only be read by setting it, so it
    // is set and put back; a mask of 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
    std::vector<uint8_t> control;
    append_be32(control, 0);  // frames: patched when the run ends
    append_be32(control, 0);  // plays: for ever
    // Signature 8, whole IHDR chunk 25 (13 of data, 12 around it), acTL's length and type 8: the
    // count is at byte 41. A chunk put before acTL would move it.
    frames_count_at_ = 8 + 25 + 8;
    return put(kSignature, sizeof kSignature) && put_chunk("IHDR", ihdr_) &&
           put_chunk("acTL", control) && (plte_.empty() || put_chunk("PLTE", plte_));
}

bool RunAnimation::put_pending(int64_t shown_ms)
{
    const int64_t delay = std::clamp<int64_t>(shown_ms, kShortestDelayMs, kLongestDelayMs);
    std::vector<uint8_t> control;
    // fcTL and fdAT chunks share one numbering without gaps: the first frame takes 0, the second 1
    // and 2, the third 3 and 4.
    append_be32(control, sequence_++);
    append_be32(control, width_);
    append_be32(control, height_);
    append_be32(control, 0);  // x offset
    append_be32(control, 0);  // y offset
    append_be16(control, uint16_t(delay));
    append_be16(control, 1000);
    control.push_back(0);  // dispose: none
    control.push_back(0);  // blend: source
    if (!put_chunk("fcTL", control)) return false;
    bool ok;
    if (frames_ == 0) {
        ok = put_chunk("IDAT", pending_);  // the first frame is also the still picture
    } else {
        std::vector<uint8_t> data;
        data.reserve(pending_.size() + 4);
        append_be32(data, sequence_++);
        data.insert(data.end(), pending_.begin(), pending_.end());
        ok = put_chunk("fdAT", data);
    }
    if (ok) ++frames_;
    return ok;
}

void RunAnimation::add(const std::vector<uint8_t> &png, int64_t start_ns)
{
    if (failed_ || finished_) return;
    if (fd_ < 0 && !begin(png)) return;
    // Must run before pending_ is replaced. A frame from 5,000,000 ns followed by one at
    // 255,000,000 ns is written with 250 ms.
    if (have_pending_ && !put_pending((start_ns - pending_start_ns_) / 1000000)) return;
    std::vector<epd_image::PngChunk> chunks;
    if (!epd_image::png_chunks(png, chunks)) {
        fail("a frame is not a PNG", EINVAL);
        return;
    }
    pending_.clear();
    for (const epd_image::PngChunk &c : chunks) {
        // A PNG may split its compressed stream over several IDAT chunks; joined in order they are
        // one stream again.
        if (std::strcmp(c.type, "IDAT") == 0) pending_.insert(pending_.end(), c.data, c.data + c.length);
    }
    pending_start_ns_ = start_ns;
    have_pending_ = true;
}

void RunAnimation::finish()
{
    if (finished_) return;
    // Set first, so the destructor's call does nothing after an explicit one.
    finished_ = true;
    if (failed_ || fd_ < 0) return;
    if (have_pending_ && !put_pending(kLastFrameMs)) return;
    if (!put_chunk("IEND", {})) return;

    std::vector<uint8_t> control;
    append_be32(control, frames_);
    append_be32(control, 0);
    // Overwrites acTL's 8 data bytes and its CRC in one go, since a new count needs a new CRC.
    // pwrite takes its own offset.
    uint8_t patch[12];
    std::memcpy(patch, control.data(), 8);
    std::vector<uint8_t> crc_input = {'a', 'c', 'T', 'L'};
    crc_input.insert(crc_input.end(), control.begin(), control.end());
    const uint32_t crc = epd_image::png_crc32(0, crc_input.data(), crc_input.size());
    for (int i = 0; i < 4; ++i) patch[8 + i] = uint8_t(crc >> (24 - 8 * i));
    if (::pwrite(fd_, patch, sizeof patch, frames_count_at_) != ssize_t(sizeof patch)) {
        fail("writing it", errno ? errno : EIO);
        return;
    }
    // Checked before the rename, since a filesystem may report a failed write only at close.
    if (::close(fd_) != 0) {
        fd_ = -1;
        fail("writing it", errno);
        return;
    }
    fd_ = -1;
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
        fail("putting it in place", errno);
        return;
    }
    temporary_.clear();
}

}  // namespace epd_sim
