// A source whose value is the last message on a topic filter (wildcards allowed): text,
// JSON or a picture, as its format says. Before the first message it has no value.
#include <mosquitto.h>

#include "sources.h"

namespace epd_dash {

namespace {

class MqttSource : public Source {
public:
    using Source::Source;

    bool offer(const std::string &topic, const std::string &payload) override
    {
        bool matches = false;
        if (mosquitto_topic_matches_sub(spec_.topic.c_str(), topic.c_str(), &matches) != MOSQ_ERR_SUCCESS || !matches) {
            return false;
        }
        too_large_ = payload.size() > spec_.max_bytes;
        pending_ = too_large_ ? std::string() : payload;
        unread_ = true;
        news_ = true;
        return true;
    }

    bool take_news() override
    {
        const bool news = news_;
        news_ = false;
        return news;
    }

    Fetched fetch(DashClock &) override
    {
        if (unread_) {
            // Decoded once; a bad message fails and the runner keeps the last good value.
            Fetched f;
            if (too_large_) {
                f.error = "a message of more than " + std::to_string(spec_.max_bytes) + " bytes was refused";
            } else {
                f.ok = decode_payload(pending_, spec_.format, f.value, f.error);
            }
            last_ = std::move(f);
            pending_.clear();
            unread_ = false;
            had_message_ = true;
        }
        if (!had_message_) return Fetched{false, {}, "no message on " + spec_.topic + " yet"};
        return last_;
    }

private:
    std::string pending_;
    bool too_large_ = false;
    bool news_ = false;
    bool unread_ = false;
    bool had_message_ = false;
    Fetched last_;
};

}  // namespace

std::unique_ptr<Source> make_mqtt_source(const SourceSpec &spec) { return std::make_unique<MqttSource>(spec); }

}  // namespace epd_dash
