// A file of text or JSON (a sensor's reading, another program's output), read again as soon
// as it changes, and every `every` seconds in any case.
#include "bounded_read.h"
#include "file_watch.h"
#include "sources.h"

namespace epd_dash {

namespace {

class FileSource : public Source {
public:
    explicit FileSource(const SourceSpec &spec) : Source(spec), watch_(spec.path) {}

    Fetched fetch(DashClock &) override
    {
        Fetched f;
        std::string bytes;
        if (!read_file_bounded(spec_.path, spec_.max_bytes, bytes, f.error)) return f;
        f.ok = decode_payload(bytes, spec_.format, f.value, f.error);
        if (!f.ok) f.error = spec_.path + ": " + f.error;
        return f;
    }

    int watch_fd() const override { return watch_.fd(); }
    bool take_news() override { return watch_.changed(); }

private:
    FileWatch watch_;
};

}  // namespace

std::unique_ptr<Source> make_file_source(const SourceSpec &spec) { return std::make_unique<FileSource>(spec); }

}  // namespace epd_dash
