/*
 * Keeps each source's last good value beside its failure state, and the number histories of
 * tracked addresses. set and fail both create a missing entry, but only set replaces the value and
 * feeds the histories. track has to come before the set calls whose numbers are wanted, as it does
 * not read the value already held.
 */
#include "value_store.h"

#include <algorithm>

namespace epd_dash {

void ValueStore::set(const std::string &source, Value value, double now)
{
    SourceState &s = states_[source];
    s.value = std::move(value);
    s.good_at = now;
    s.failing = false;
    s.error.clear();
    s.failures = 0;
    s.version++;
    for (auto &[key, track] : tracks_) {
        if (track.address.source != source) continue;
        const Resolved r = resolve(s.value, track.address.path);
        // A value without a number at this address adds no point, so the history has no gaps to
        // show it.
        if (!r.number) continue;
        track.values.push_back(*r.number);
        while (track.values.size() > track.points) track.values.pop_front();
    }
}

void ValueStore::fail(const std::string &source, const std::string &why)
{
    SourceState &s = states_[source];
    s.failing = true;
    s.error = why;
    s.failures++;
}

const std::string *ValueStore::slot(const std::string &slot) const
{
    auto it = slots_.find(slot);
    return it == slots_.end() ? nullptr : &it->second;
}

const SourceState *ValueStore::state(const std::string &source) const
{
    auto it = states_.find(source);
    return it == states_.end() ? nullptr : &it->second;
}

Resolved ValueStore::lookup(const Address &address) const
{
    const SourceState *s = state(address.source);
    return s ? resolve(s->value, address.path) : Resolved{};
}

void ValueStore::track(const Address &address, size_t points)
{
    Track &t = tracks_[address.text()];
    t.address = address;
    // The length only grows: two charts of one address share the longer history.
    t.points = std::max(t.points, points);
}

const std::deque<double> *ValueStore::history(const Address &address) const
{
    auto it = tracks_.find(address.text());
    return it == tracks_.end() ? nullptr : &it->second.values;
}

}  // namespace epd_dash
