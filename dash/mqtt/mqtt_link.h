// The panel's connection to its broker through libmosquitto, its network loop in a thread of
// its own: the last will, the persistent session (a fixed client id, clean session off) so
// messages sent while the panel was away arrive, reconnects with growing waits, the
// subscriptions made again on each connect. Messages wait in a bounded queue for the run
// loop, which a descriptor wakes.
#pragma once

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mqtt_settings.h"

struct mosquitto;
struct mosquitto_message;
struct mqtt5__property;

namespace epd_dash {

struct MqttMessage {
    std::string topic;
    std::string payload;
    uint64_t size = 0;       // the payload's size as sent, also when it was too large to keep
    bool too_large = false;  // over max_bytes: the payload is not kept
    bool retained = false;
};

class MqttLink {
public:
    // Starts connecting (the broker may be away: the link keeps trying). Null with `why` when
    // the settings cannot work at all (the password file unreadable, TLS not set up).
    static std::unique_ptr<MqttLink> open(const MqttSettings &settings, std::vector<std::string> subscriptions,
                                          FILE *log, std::string &why);
    ~MqttLink();
    MqttLink(const MqttLink &) = delete;
    MqttLink &operator=(const MqttLink &) = delete;

    // Readable when messages or a new connection wait.
    int wake_fd() const { return wake_[0]; }
    // The messages that came, oldest first.
    std::vector<MqttMessage> take_messages();
    // True once after each connect: what is retained is published again then.
    bool take_connected();
    bool connected() const;

    // Queued by libmosquitto while away (QoS above 0); false with the reason logged.
    bool publish(const std::string &topic, const std::string &payload, bool retain);
    const MqttSettings &settings() const { return settings_; }
    const std::string &availability_topic() const { return availability_; }

private:
    MqttLink(const MqttSettings &settings, std::vector<std::string> subscriptions, FILE *log);
    bool start(std::string &why);
    void wake();
    void log_once(const std::string &line);

    static void on_connect(struct mosquitto *, void *self, int rc, int flags, const ::mqtt5__property *);
    static void on_disconnect(struct mosquitto *, void *self, int rc, const ::mqtt5__property *);
    static void on_message(struct mosquitto *, void *self, const struct mosquitto_message *m,
                           const ::mqtt5__property *);
    static void on_log(struct mosquitto *, void *self, int level, const char *text);

    MqttSettings settings_;
    std::vector<std::string> subscriptions_;
    std::string availability_;
    FILE *log_;
    struct mosquitto *mosq_ = nullptr;
    bool loop_started_ = false;
    int wake_[2] = {-1, -1};

    mutable std::mutex mutex_;
    std::condition_variable room_;
    std::deque<MqttMessage> queue_;
    uint64_t queued_bytes_ = 0;
    bool connected_ = false;
    bool connect_news_ = false;
    bool stopping_ = false;
    std::string last_log_;
};

}  // namespace epd_dash
