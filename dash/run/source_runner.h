// Runs the layout's sources on their schedules: each every `every` seconds, or at once when
// it has news; after `backoff_after` failures in a row the waits double up to
// `backoff_max`. A failure keeps the last good value. Each change of a source's state
// (failing, failing otherwise, backing off, back) is one line of the log, never each try.
#pragma once

#include <cstdio>
#include <memory>
#include <vector>

#include "dash_clock.h"
#include "layout.h"
#include "source.h"
#include "value_store.h"

namespace epd_dash {

class SourceRunner {
public:
    SourceRunner(const Layout &layout, ValueStore &values, FILE *log);

    // Every source once, now.
    void fetch_all(DashClock &clock);
    // The sources that are due at the clock's now or have news; true when a value or a
    // state changed.
    bool run_due(DashClock &clock);
    // When the next source is due.
    double next_due() const;
    // The descriptors of sources that learn of news themselves.
    std::vector<int> watch_fds() const;
    // A broker's message to the sources that listen to its topic: they are fetched next.
    bool offer(const std::string &topic, const std::string &payload);

private:
    struct Entry {
        std::unique_ptr<Source> source;
        double next_at = 0;
        bool backing_off = false;
    };
    bool fetch(Entry &e, DashClock &clock);
    void log_line(const std::string &source, const std::string &text);

    std::vector<Entry> entries_;
    ValueStore &values_;
    FILE *log_;
};

}  // namespace epd_dash
