// A picture fitted into the box and converted by the library: a file (read again when it
// changes) or a source's picture (converted again when the source brings a new one).
#include <sys/stat.h>

#include "picture_input.h"
#include "widget_types.h"

namespace epd_dash {

namespace {

// Keeps a converted picture between draws and converts again only when its origin has changed. A
// path in the spec takes precedence over a source: load_file() compares the file's modification
// time with stamp_, load_source() the source's version with version_. Both replace picture_ only
// on success, so after a failure the last good picture is still drawn while problem_ says what
// went wrong.
class PictureWidget : public Widget {
public:
    using Widget::Widget;
    void draw(epd::Canvas &box, const DrawContext &context) override
    {
        if (!spec_.path.empty()) {
            load_file();
        } else {
            load_source(context.values);
        }
        if (picture_) box.picture(0, 0, picture_);
    }

private:
    void load_file()
    {
        struct stat st {};
        const bool exists = stat(spec_.path.c_str(), &st) == 0;
        // Nanoseconds since the epoch, or -1 for a missing file, so that a file vanishing or
        // coming back also counts as a change.
        const long long stamp = exists ? (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec : -1;
        if (stamp == stamp_ && loaded_) return;
        stamp_ = stamp;
        // Set even if loading fails below: a bad file is not read again on each draw, only once
        // its stamp changes.
        loaded_ = true;
        epd::Picture p = epd::load_picture(spec_.path, spec_.width, spec_.height, spec_.options);
        if (p) {
            picture_ = std::move(p);
            problem_.clear();
        } else {
            problem_ = p.why().empty() ? epd::describe(p.error()) : p.why();
        }
    }

    void load_source(const ValueStore &values)
    {
        const SourceState *s = values.state(spec_.source);
        // Without a new version there is nothing to do. A new value of the wrong kind is reported
        // once and its version noted; a source with no value yet is passed over without noting it.
        if (!s || s->version == version_ || s->value.kind != ValueKind::Picture) {
            if (s && s->version != version_ && s->value.kind != ValueKind::None && s->value.kind != ValueKind::Picture) {
                problem_ = "source '" + spec_.source + "' gave no picture";
                version_ = s->version;
            }
            return;
        }
        // Noted before decoding, so that a picture that cannot be decoded is not tried again until
        // the source brings another.
        version_ = s->version;
        const std::string &bytes = *s->value.picture;
        epd_convert::Decoded decoded;
        epd_convert::DecodeNeed need;
        need.width = uint32_t(spec_.width);
        need.height = uint32_t(spec_.height);
        std::string why;
        if (!epd_convert::decode_picture(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), need, decoded, why)) {
            problem_ = why;
            return;
        }
        // The fourth argument is the length of a row in bytes, at four bytes a pixel: 100 pixels
        // make 400.
        epd::Picture p = epd::picture_from_pixels(decoded.pixels.pixels.data(), int32_t(decoded.pixels.width),
                                                  int32_t(decoded.pixels.height), int32_t(decoded.pixels.width * 4),
                                                  EPD_PIXELS_RGBA, spec_.width, spec_.height, spec_.options);
        if (p) {
            picture_ = std::move(p);
            problem_.clear();
        } else {
            problem_ = p.why();
        }
    }

    epd::Picture picture_;
    // Differs from the -1 of a missing file, so the first draw sees a change in either case.
    long long stamp_ = -2;
    bool loaded_ = false;
    uint64_t version_ = 0;
};

}  // namespace

std::unique_ptr<Widget> make_picture_widget(const WidgetSpec &spec) { return std::make_unique<PictureWidget>(spec); }

}  // namespace epd_dash
