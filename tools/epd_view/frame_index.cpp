// The newest frames of a folder and the events that tell pages about them.
#include "frame_index.h"

#include "json_text.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace epd_view {
namespace {

// Enough for a run that writes a frame every few milliseconds between two reads of a page;
// one further behind gets the whole state again.
constexpr size_t kLogEvents = 512;

// The blank line at the end closes the event. The data goes out on a single data line, so it must
// hold no raw line feed.
std::string sse(const char *event, const std::string &data)
{
    return std::string("event: ") + event + "\ndata: " + data + "\n\n";
}

}  // namespace

std::string record_json(const FrameRecord &record)
{
    return "{\"frame\":" + epd_image::json_string(record.name) + ",\"number\":" + std::to_string(record.number) +
           ",\"facts\":" + epd_image::json_string(record.facts) + ",\"version\":" + epd_image::json_string(record.version) + "}";
}

// At least 1, because FolderWatch::scan() compares with the top of a heap it fills up to this
// capacity, and at 0 that heap would be empty.
FrameIndex::FrameIndex(size_t capacity) : capacity_(capacity < 1 ? 1 : capacity) {}

std::string FrameIndex::state_json_locked() const
{
    std::string json = "{\"folder_exists\":" + std::string(folder_exists_ ? "true" : "false") +
                       ",\"runs\":" + std::to_string(runs_) + ",\"capacity\":" +
                       std::to_string(capacity_) + ",\"frames\":[";
    for (size_t i = 0; i < frames_.size(); i++) {
        if (i > 0) json += ',';
        json += record_json(frames_[i]);
    }
    return json + "]}";
}

// The caller holds mutex_. After the step, sequence_ is the number of the event at the back of the
// log, which events_after() relies on. The listener runs with the mutex held, so calling back into
// the index from it would deadlock.
void FrameIndex::publish_locked(const std::string &event)
{
    log_.push_back(event);
    if (log_.size() > kLogEvents) log_.pop_front();
    sequence_++;
    changed_.notify_all();
    if (listener_) listener_();
}

void FrameIndex::publish_state_locked()
{
    publish_locked(sse("state", state_json_locked()));
}

void FrameIndex::replace(std::vector<FrameRecord> newest, bool folder_exists)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Expects ascending numbers, as the scan's heap yields them, so the surplus at the front is
    // the oldest.
    if (newest.size() > capacity_) newest.erase(newest.begin(), newest.end() - long(capacity_));
    // A repeated scan that finds nothing new stays silent and starts no run. The runs_ test lets
    // the first call through even for a missing or empty folder, so that result is published too.
    if (folder_exists == folder_exists_ && runs_ > 0 &&
        std::equal(newest.begin(), newest.end(), frames_.begin(), frames_.end())) {
        return;
    }
    frames_.assign(std::make_move_iterator(newest.begin()), std::make_move_iterator(newest.end()));
    folder_exists_ = folder_exists;
    runs_++;
    publish_state_locked();
}

void FrameIndex::add(FrameRecord record)
{
    std::lock_guard<std::mutex> lock(mutex_);
    folder_exists_ = true;
    const auto same = std::find_if(frames_.begin(), frames_.end(),
                                   [&](const FrameRecord &r) { return r.number == record.number; });
    if (same != frames_.end()) {
        // The picture and the line beside it can each report the same frame, and the second report
        // may bring nothing new.
        if (*same == record) return;
        *same = record;  // its line came after it
        publish_locked(sse("frame", record_json(record)));
        return;
    }
    if (!frames_.empty() && record.number < frames_.back().number) {
        // Older than the newest: a new run, or an old frame nobody removed. Only a frame
        // numbered 1 starts a run; an old one that shows up late goes in its place.
        if (record.number == 1) {
            // Reached only when no frame 1 is kept; a rewritten frame 1 that is still kept was
            // updated in place above.
            frames_.clear();
            frames_.push_back(std::move(record));
            runs_++;
            publish_state_locked();
            return;
        }
        // With capacity 3 and frames 5, 6, 8 kept, frame 4 is dropped without an event, while 7
        // goes in before 8 and pushes 5 out.
        if (frames_.size() >= capacity_ && record.number < frames_.front().number) return;
        const auto at = std::lower_bound(frames_.begin(), frames_.end(), record.number,
                                         [](const FrameRecord &r, uint32_t n) { return r.number < n; });
        frames_.insert(at, std::move(record));
        if (frames_.size() > capacity_) frames_.pop_front();
        publish_state_locked();
        return;
    }
    // Built before the move below empties the record.
    const std::string event = sse("frame", record_json(record));
    frames_.push_back(std::move(record));
    if (frames_.size() > capacity_) frames_.pop_front();  // the page drops its oldest as well
    publish_locked(event);
}

void FrameIndex::remove(uint32_t number)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = std::find_if(frames_.begin(), frames_.end(),
                                 [&](const FrameRecord &r) { return r.number == number; });
    if (it == frames_.end()) return;
    // Copied, since the erase destroys the record the event still has to name.
    const std::string name = it->name;
    frames_.erase(it);
    publish_locked(sse("gone", "{\"frame\":" + epd_image::json_string(name) + "}"));
}

std::string FrameIndex::state_event(uint64_t &seen)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Taken under the same lock as the state, so no event can fall between the two or be sent
    // twice.
    seen = sequence_;
    return sse("state", state_json_locked());
}

// Returns "" on a timeout as well as after a stop, leaving seen as it was; stopped() tells the two
// apart.
std::string FrameIndex::events_after(uint64_t &seen, int wait_ms)
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(wait_ms),
                      [&] { return stopped_ || sequence_ > seen; });
    if (stopped_ || sequence_ <= seen) return "";
    // The log holds the events numbered oldest to sequence_. At sequence_ 2001 with 512 logged,
    // oldest is 1490: a page that has seen 1489 still gets each event, one at 1488 gets the whole
    // state.
    const uint64_t oldest = sequence_ - log_.size() + 1;
    std::string events;
    if (seen + 1 < oldest) {
        events = sse("state", state_json_locked());
    } else {
        for (uint64_t s = seen + 1; s <= sequence_; s++) events += log_[size_t(s - oldest)];
    }
    seen = sequence_;
    return events;
}

std::string FrameIndex::state_json()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state_json_locked();
}

bool FrameIndex::known(const std::string &name)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(frames_.begin(), frames_.end(), [&](const FrameRecord &r) { return r.name == name; });
}

void FrameIndex::stop()
{
    // The flag is set under the mutex, so a page about to wait in events_after() cannot miss the
    // wake-up.
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
    if (listener_) listener_();
}

void FrameIndex::set_listener(std::function<void()> listener)
{
    // The listener is called only under this mutex, so once this returns the previous one is no
    // longer running.
    std::lock_guard<std::mutex> lock(mutex_);
    listener_ = std::move(listener);
}

bool FrameIndex::stopped()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return stopped_;
}

}  // namespace epd_view
