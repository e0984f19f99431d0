// A source fetches one value: a file, a command, a URL or the clock. A fetch is bounded in
// time and bytes and reports failure as text; it never throws and never ends the program.
// Sources that learn of news themselves (a file changed; later a broker's message) say so
// through a descriptor the run loop waits on.
#pragma once

#include <memory>
#include <string>

#include "dash_clock.h"
#include "layout.h"
#include "value.h"

namespace epd_dash {

struct Fetched {
    bool ok = false;
    Value value;
    std::string error;  // why it failed, for the log and the widget's mark
};

class Source {
public:
    explicit Source(const SourceSpec &spec) : spec_(spec) {}
    virtual ~Source() = default;
    Source(const Source &) = delete;
    Source &operator=(const Source &) = delete;

    const SourceSpec &spec() const { return spec_; }
    virtual Fetched fetch(DashClock &clock) = 0;
    // Readable when the source has news; -1 for none.
    virtual int watch_fd() const { return -1; }
    // Takes what the descriptor says; true when a fetch is due at once.
    virtual bool take_news() { return false; }
    // A broker's message: true when the source listens to `topic` and took it as news.
    virtual bool offer(const std::string & /*topic*/, const std::string & /*payload*/) { return false; }

protected:
    SourceSpec spec_;
};

std::unique_ptr<Source> make_source(const SourceSpec &spec);

// For tests and the page: the clock's value at `now` (hour, minute, date, weekday ...).
Value clock_value(double now);

}  // namespace epd_dash
