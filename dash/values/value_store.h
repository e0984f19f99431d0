// Every source's last good value and its state (failing or not, since when, why), and the
// history of the numbers charts draw. Sources write here; widgets, the page and pushes read.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "value.h"

namespace epd_dash {

struct SourceState {
    Value value;            // the last good value (kind None before the first)
    double good_at = -1;    // when it was taken (-1: never)
    bool failing = false;   // the last try failed
    std::string error;      // why it failed
    uint32_t failures = 0;  // tries failed in a row
    uint64_t version = 0;   // counts the good values taken
};

class ValueStore {
public:
    // A new good value: its history is written.
    void set(const std::string &source, Value value, double now);
    // A failed try: the value is kept.
    void fail(const std::string &source, const std::string &why);
    // A source known to the layout but not yet fetched.
    void declare(const std::string &source) { states_[source]; }

    // Text pushed to a slot: the text widgets that name the slot show it instead.
    void set_slot(const std::string &slot, const std::string &text) { slots_[slot] = text; }
    const std::string *slot(const std::string &slot) const;
    const std::map<std::string, std::string> &slots() const { return slots_; }

    const SourceState *state(const std::string &source) const;
    const std::map<std::string, SourceState> &states() const { return states_; }
    Resolved lookup(const Address &address) const;

    // Charts ask for the history of an address: kept from then on, at most `points` long.
    void track(const Address &address, size_t points);
    const std::deque<double> *history(const Address &address) const;

private:
    struct Track {
        Address address;
        size_t points = 0;
        std::deque<double> values;
    };
    std::map<std::string, SourceState> states_;
    std::map<std::string, Track> tracks_;  // by address text
    std::map<std::string, std::string> slots_;
};

}  // namespace epd_dash
