/*
 * Carries messages between libmosquitto's network thread and the run loop. The static callbacks
 * run on the network thread; they put messages and connection news into members guarded by mutex_,
 * then write a byte to a pipe whose read end the run loop watches. take_messages() empties the
 * queue and signals room_, which frees a callback waiting for space. log_once() locks mutex_
 * itself and the mutex is not recursive, so it must be called with the lock released. Start-up
 * goes through open(), and the destructor also clears up after a start that failed halfway.
 */
#include "mqtt_link.h"

#include <fcntl.h>
#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>

#include "bounded_read.h"

namespace epd_dash {

namespace {

// The queue holds at most this many messages, and this many payloads' worth of bytes: the
// network thread waits for the run loop beyond that, and the broker keeps the rest.
constexpr size_t kQueuedMessages = 256;
constexpr uint64_t kQueuedPayloads = 4;
constexpr uint64_t kLargestPasswordFile = 4096;

// Links can be closed and opened again within one process, but the library is set up only for the
// first.
std::once_flag library_ready;

// MQTT 5 and 3.1.1 number their refusals differently, so the code must be looked up in the table
// of the protocol in use.
std::string reason_text(int protocol, int rc)
{
    return protocol == 5 ? mosquitto_reason_string(rc) : mosquitto_connack_string(rc);
}

}  // namespace

// Derived names are fixed here, before anything connects. With base "epd", panel name "hall" and
// no client id, the client is "epd-hall" and the topic "epd/hall/availability". The client id has
// to stay the same between runs, or the broker would not find the kept session.
MqttLink::MqttLink(const MqttSettings &settings, std::vector<std::string> subscriptions, FILE *log)
    : settings_(settings), subscriptions_(std::move(subscriptions)), log_(log)
{
    settings_.panel = panel_name(settings);
    if (settings_.client_id.empty()) settings_.client_id = "epd-" + settings_.panel;
    availability_ = settings_.base + "/" + settings_.panel + "/availability";
}

std::unique_ptr<MqttLink> MqttLink::open(const MqttSettings &settings, std::vector<std::string> subscriptions,
                                         FILE *log, std::string &why)
{
    std::call_once(library_ready, [] { mosquitto_lib_init(); });
    std::unique_ptr<MqttLink> link(new MqttLink(settings, std::move(subscriptions), log));
    // On failure the unique_ptr runs the destructor, which copes with whatever start() had
    // reached: mosq_ may be null, the loop not started and the descriptors still -1.
    if (!link->start(why)) return nullptr;
    return link;
}

bool MqttLink::start(std::string &why)
{
    // Non-blocking at both ends: take_messages() reads until nothing is left, and wake() must not
    // hold up the network thread when the pipe is full.
    if (pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) {
        why = std::string("no pipe for the broker's messages: ") + strerror(errno);
        return false;
    }
    // Clean session off: the broker keeps the subscriptions and what QoS 1 brings while away.
    mosq_ = mosquitto_new(settings_.client_id.c_str(), false, this);
    if (!mosq_) {
        why = std::string("the MQTT client cannot be made: ") + strerror(errno);
        return false;
    }
    mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, settings_.protocol == 5 ? MQTT_PROTOCOL_V5 : MQTT_PROTOCOL_V311);
    mosquitto_connect_v5_callback_set(mosq_, on_connect);
    mosquitto_disconnect_v5_callback_set(mosq_, on_disconnect);
    mosquitto_message_v5_callback_set(mosq_, on_message);
    mosquitto_log_callback_set(mosq_, on_log);
    // The last argument makes the wait grow exponentially from the minimum up to the maximum.
    mosquitto_reconnect_delay_set(mosq_, unsigned(settings_.reconnect_min), unsigned(settings_.reconnect_max), true);
    // The will travels in the connect packet, so it must be set before connecting. It is retained,
    // so a subscriber that comes later still learns that the panel is gone. The 7 is the length of
    // "offline".
    int rc = mosquitto_will_set(mosq_, availability_.c_str(), 7, "offline", settings_.qos, true);
    if (rc != MOSQ_ERR_SUCCESS) {
        why = std::string("the last will cannot be set: ") + mosquitto_strerror(rc);
        return false;
    }
    // A user without a password file is sent with no password at all (null), which differs from an
    // empty one. Line ends at the end of the file are dropped, as editors add them; other
    // whitespace stays part of the password.
    if (!settings_.username.empty()) {
        std::string password;
        if (!settings_.password_file.empty()) {
            if (!read_file_bounded(settings_.password_file, kLargestPasswordFile, password, why)) return false;
            while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) password.pop_back();
        }
        rc = mosquitto_username_pw_set(mosq_, settings_.username.c_str(),
                                       settings_.password_file.empty() ? nullptr : password.c_str());
        std::fill(password.begin(), password.end(), '\0');
        if (rc != MOSQ_ERR_SUCCESS) {
            why = std::string("the user cannot be set: ") + mosquitto_strerror(rc);
            return false;
        }
    }
    if (!settings_.ca_file.empty()) {
        rc = mosquitto_tls_set(mosq_, settings_.ca_file.c_str(), nullptr, nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            why = "TLS with CA file " + settings_.ca_file + ": " + mosquitto_strerror(rc);
            return false;
        }
    }
    mosquitto_property *props = nullptr;
    if (settings_.protocol == 5) {
        // Without an expiry above 0 an MQTT 5 broker drops the session at once.
        mosquitto_property_add_int32(&props, MQTT_PROP_SESSION_EXPIRY_INTERVAL, settings_.session_expiry);
    }
    if (settings_.protocol == 5) {
        rc = mosquitto_connect_bind_v5(mosq_, settings_.host.c_str(), settings_.port, settings_.keep_alive, nullptr, props);
    } else {
        rc = mosquitto_connect_async(mosq_, settings_.host.c_str(), settings_.port, settings_.keep_alive);
    }
    mosquitto_property_free_all(&props);
    if (rc != MOSQ_ERR_SUCCESS) {
        // The network thread tries again: a broker away at start is not an error of the layout.
        log_once("broker " + settings_.host + ":" + std::to_string(settings_.port) + " not reached (" +
                 (rc == MOSQ_ERR_ERRNO ? std::string(strerror(errno)) : std::string(mosquitto_strerror(rc))) +
                 "); trying again");
    }
    // Started even when the first connect failed, because this thread is what retries. Callbacks
    // may run from here on.
    rc = mosquitto_loop_start(mosq_);
    if (rc != MOSQ_ERR_SUCCESS) {
        why = std::string("the MQTT network thread cannot start: ") + mosquitto_strerror(rc);
        return false;
    }
    loop_started_ = true;
    return true;
}

// The order matters. stopping_ and the notify come first, because on_message may be waiting for
// room and the join in mosquitto_loop_stop would then never end. Without force, that join also
// needs the disconnect before it. The pipe is closed last, once no callback can write to it.
MqttLink::~MqttLink()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    room_.notify_all();
    if (mosq_) {
        if (connected()) {
            // A clean disconnect sends no will: say offline ourselves.
            mosquitto_publish(mosq_, nullptr, availability_.c_str(), 7, "offline", settings_.qos, true);
        }
        mosquitto_disconnect(mosq_);
        if (loop_started_) mosquitto_loop_stop(mosq_, false);
        mosquitto_destroy(mosq_);
    }
    for (int fd : wake_) {
        if (fd >= 0) close(fd);
    }
}

void MqttLink::wake()
{
    const char byte = 1;
    // A full pipe already wakes the loop.
    if (write(wake_[1], &byte, 1) < 0) return;
}

// Drops a line only when it equals the one just before, so a broker that stays away does not fill
// the log. A, A, B, A is logged as A, B, A. The line is remembered even when there is no log to
// write to.
void MqttLink::log_once(const std::string &line)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (line == last_log_) return;
        last_log_ = line;
    }
    if (!log_) return;
    fprintf(log_, "epd_dash: mqtt: %s\n", line.c_str());
    fflush(log_);
}

std::vector<MqttMessage> MqttLink::take_messages()
{
    char drain[256];
    // The pipe is drained before the queue is taken. on_message queues first and wakes second, so
    // a message arriving in between leaves a byte behind and costs at most one needless wake. The
    // other way round, its byte could be swallowed while the message stayed in the queue.
    while (read(wake_[0], drain, sizeof drain) > 0) {
    }
    std::vector<MqttMessage> out;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        out.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
        queue_.clear();
        queued_bytes_ = 0;
    }
    room_.notify_all();
    return out;
}

// Reading the news clears it, so a caller that gets true has to act on it. Several connects
// between two calls count as one.
bool MqttLink::take_connected()
{
    std::lock_guard<std::mutex> lock(mutex_);
    const bool news = connect_news_;
    connect_news_ = false;
    return news;
}

bool MqttLink::connected() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return connected_;
}

bool MqttLink::publish(const std::string &topic, const std::string &payload, bool retain)
{
    const int rc = mosquitto_publish(mosq_, nullptr, topic.c_str(), int(payload.size()), payload.data(), settings_.qos, retain);
    // No connection counts as success here, so callers see false only for other failures, such as
    // a payload the library refuses.
    if (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_NO_CONN) {
        log_once("publish to " + topic + " failed: " + mosquitto_strerror(rc));
        return false;
    }
    return true;
}

void MqttLink::on_connect(struct mosquitto *mosq, void *self, int rc, int, const mosquitto_property *)
{
    MqttLink &link = *static_cast<MqttLink *>(self);
    const std::string where = link.settings_.host + ":" + std::to_string(link.settings_.port);
    if (rc != 0) {
        link.log_once("broker " + where + " refused the connection: " + reason_text(link.settings_.protocol, rc));
        return;
    }
    // The library wants an array of char pointers; these point into subscriptions_, which stays
    // unchanged for as long as the link lives.
    std::vector<char *> filters;
    for (std::string &s : link.subscriptions_) filters.push_back(s.data());
    if (!filters.empty()) {
        const int sub = mosquitto_subscribe_multiple(mosq, nullptr, int(filters.size()), filters.data(), link.settings_.qos, 0, nullptr);
        if (sub != MOSQ_ERR_SUCCESS) link.log_once(std::string("subscribing failed: ") + mosquitto_strerror(sub));
    }
    // Retained, so it replaces the "offline" that the will or the last shutdown left on the topic.
    mosquitto_publish(mosq, nullptr, link.availability_.c_str(), 6, "online", link.settings_.qos, true);
    {
        std::lock_guard<std::mutex> lock(link.mutex_);
        link.connected_ = true;
        link.connect_news_ = true;
    }
    link.log_once("connected to " + where + " as " + link.settings_.client_id);
    link.wake();
}

void MqttLink::on_disconnect(struct mosquitto *, void *self, int rc, const mosquitto_property *)
{
    MqttLink &link = *static_cast<MqttLink *>(self);
    bool stopping;
    {
        std::lock_guard<std::mutex> lock(link.mutex_);
        link.connected_ = false;
        // Copied under the lock, so the message below can be logged after its release. A
        // disconnect the destructor asked for is not reported as a loss.
        stopping = link.stopping_;
    }
    if (!stopping) {
        link.log_once("lost the broker (" + std::string(rc == MOSQ_ERR_ERRNO ? strerror(errno) : mosquitto_strerror(rc)) +
                      "); trying again");
    }
}

void MqttLink::on_message(struct mosquitto *, void *self, const struct mosquitto_message *m, const mosquitto_property *)
{
    MqttLink &link = *static_cast<MqttLink *>(self);
    // libmosquitto frees its message when the callback returns, so topic and payload are copied.
    // One over the limit is still queued, with its size but without payload, so that the panel can
    // name it when refusing it.
    MqttMessage message;
    message.topic = m->topic ? m->topic : "";
    message.size = uint64_t(m->payloadlen);
    message.retained = m->retain;
    message.too_large = message.size > link.settings_.max_bytes;
    if (!message.too_large && m->payloadlen > 0) message.payload.assign(static_cast<const char *>(m->payload), size_t(m->payloadlen));
    {
        std::unique_lock<std::mutex> lock(link.mutex_);
        // An empty queue takes any message, so a single one can always pass. Otherwise there must
        // be fewer than 256 waiting, and the payloads including this one must fit in four times
        // max_bytes: with a limit of 1000 bytes and 3500 queued, a payload of 500 goes in and one
        // of 501 waits. Waiting here holds up the whole network thread, keep-alives included, so
        // the run loop has to call take_messages() regularly.
        link.room_.wait(lock, [&] {
            return link.stopping_ || link.queue_.empty() ||
                   (link.queue_.size() < kQueuedMessages &&
                    link.queued_bytes_ + message.payload.size() <= kQueuedPayloads * link.settings_.max_bytes);
        });
        if (link.stopping_) return;
        link.queued_bytes_ += message.payload.size();
        link.queue_.push_back(std::move(message));
    }
    link.wake();
}

void MqttLink::on_log(struct mosquitto *, void *self, int level, const char *text)
{
    // Only what explains a failure (TLS, the socket): the rest is the protocol's chatter.
    if (level != MOSQ_LOG_ERR || !text) return;
    static_cast<MqttLink *>(self)->log_once(text);
}

}  // namespace epd_dash
