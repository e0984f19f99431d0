// What epd_view knows of a picture folder: the newest frames (a few hundred at most,
// however many the folder holds), whether the folder exists, and the changes since, for
// every page that follows it. The folder's watcher writes; each page's event stream reads.
// Safe to use from several threads.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace epd_view {

// A frame as the page sees it: frame-NNNN.png, its number, and the line the emulator wrote
// beside it (frame-NNNN.json; empty when there is none).
struct FrameRecord {
    uint32_t number = 0;
    std::string name;
    std::string facts;
    std::string version;  // changes with the file: the page's address of the picture

    bool operator==(const FrameRecord &o) const
    {
        return number == o.number && name == o.name && facts == o.facts && version == o.version;
    }
};

class FrameIndex {
public:
    // Keeps the newest `capacity` frames.
    explicit FrameIndex(size_t capacity);

    size_t capacity() const { return capacity_; }

    // The watcher's side. `newest` holds the newest frames, oldest first (at most capacity);
    // the same frames again change nothing.
    void replace(std::vector<FrameRecord> newest, bool folder_exists);
    // A frame that has appeared (or whose line has: the record is replaced). A number at or
    // below the newest one known, not known itself, begins a new run: the list starts again.
    void add(FrameRecord record);
    void remove(uint32_t number);

    // The pages' side: server-sent events. The state (every frame kept, the folder) as one
    // event, for a page that has just come; `seen` is set to the events it holds.
    std::string state_event(uint64_t &seen);
    // The events after `seen`, waiting up to `wait_ms` for one (the state instead, for a page
    // that fell behind); updates `seen`. Empty when nothing came, or after stop().
    std::string events_after(uint64_t &seen, int wait_ms);
    // The state as a JSON document (GET /frames.json).
    std::string state_json();
    bool known(const std::string &name);

    // Called (under the index's lock: it must be quick and must not call back) on each new
    // event and on stop(); the server's wake-up.
    void set_listener(std::function<void()> listener);

    // Ends every wait; later waits return at once.
    void stop();
    bool stopped();

private:
    std::string state_json_locked() const;
    void publish_locked(const std::string &event);
    void publish_state_locked();

    const size_t capacity_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<FrameRecord> frames_;  // oldest first
    bool folder_exists_ = false;
    uint64_t runs_ = 0;
    // Recent events, numbered; a page behind the oldest gets the state instead.
    std::deque<std::string> log_;
    uint64_t sequence_ = 0;  // of the newest event in log_
    bool stopped_ = false;
    std::function<void()> listener_;
};

// A record as JSON: {"frame":"frame-0002.png","number":2,"facts":"...","version":"..."}.
std::string record_json(const FrameRecord &record);

}  // namespace epd_view
