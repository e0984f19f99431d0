/*
 * Joins the MQTT link to the dashboard. take() hands incoming messages on: push topics become
 * dashboard commands through push(), and others are offered to the sources. report() sends the
 * state and the glass back, but only when they differ from what was last sent. A new connection
 * clears that memory and sets announce_, so everything retained is published afresh.
 * follow_layout() decides after a layout change whether the connection can stay, by comparing
 * link_key() with the key stored at opening.
 */
#include "mqtt_panel.h"

#include <ctime>

#include "frame_png.h"
#include "ha_discovery.h"
#include "json.h"
#include "pushed_picture.h"

namespace epd_dash {

namespace {

// UTC with whole seconds: 0 gives "1970-01-01T00:00:00Z" and 59.9 gives the same minute with 59
// seconds. A negative time gives an empty string.
std::string iso_time(double epoch)
{
    if (epoch < 0) return "";
    const time_t t = time_t(epoch);
    struct tm tm {};
    gmtime_r(&t, &tm);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// Topics are shown in the log and the state as they came, but a control character could
// forge a line of the log.
std::string printable(const std::string &text)
{
    std::string out = valid_utf8(text);
    for (char &c : out) {
        // The cast matters: where char is signed, the bytes of a multi-byte UTF-8 character are
        // negative and would all turn into '?'.
        if ((unsigned char)c < 0x20 || c == 0x7f) c = '?';
    }
    return out;
}

}  // namespace

MqttPanel::MqttPanel(const Layout &, const MqttSettings &settings, FILE *log)
    : settings_(settings), topics_(settings), log_(log)
{
}

// Works without a panel, so follow_layout() can compute the filters of a new layout and compare
// before it touches the running connection.
std::vector<std::string> MqttPanel::filters_of(const Layout &layout, const PanelTopics &topics,
                                               const MqttSettings &settings)
{
    std::vector<std::string> filters = topics.push_filters();
    for (const SourceSpec &s : layout.sources) {
        if (s.type == SourceType::Mqtt) filters.push_back(s.topic);
    }
    if (settings.discovery) filters.push_back(topics.discovery_status());
    return filters;
}

// JSON quoting keeps neighbouring fields apart, so "ab","c" and "a","bc" give different keys. The
// panel copies its settings at opening, so even those the broker never sees, such as max_pixels or
// publish_glass, belong here. A setting left out would not take effect until something else forced
// a reconnect.
std::string MqttPanel::link_key(const MqttSettings &m, const std::vector<std::string> &filters)
{
    const Json key = Json::array({m.host, m.port, m.base, m.panel, m.groups, m.username, m.password_file, m.ca_file,
                                  m.discovery_prefix, m.discovery, m.client_id, m.protocol, m.keep_alive, m.qos,
                                  m.session_expiry, m.reconnect_min, m.reconnect_max, m.max_bytes, m.max_pixels,
                                  m.options, m.publish_glass, filters});
    return key.dump();
}

// The layout must have its mqtt settings, as they are dereferenced unchecked; follow_layout()
// tests for that first. The panel name is resolved before topics, filters and key are made, so
// that all of them agree.
std::unique_ptr<MqttPanel> MqttPanel::open(const Layout &layout, FILE *log, std::string &why)
{
    MqttSettings settings = *layout.mqtt;
    settings.panel = panel_name(settings);
    std::unique_ptr<MqttPanel> p(new MqttPanel(layout, settings, log));
    const std::vector<std::string> filters = filters_of(layout, p->topics_, settings);
    p->key_ = link_key(settings, filters);
    p->link_ = MqttLink::open(settings, filters, log, why);
    if (!p->link_) return nullptr;
    return p;
}

void MqttPanel::follow_layout(std::unique_ptr<MqttPanel> &panel, const Layout &layout, FILE *log)
{
    if (!layout.mqtt) {
        if (panel && log) fprintf(log, "epd_dash: mqtt: the layout has no [mqtt] any more: off the broker\n");
        panel.reset();
        return;
    }
    MqttSettings settings = *layout.mqtt;
    settings.panel = panel_name(settings);
    if (panel && panel->key_ == link_key(settings, filters_of(layout, PanelTopics(settings), settings))) {
        // The connection stays, but slots or screens may have changed, so the next take()
        // publishes the discovery configs again.
        panel->announce_ = true;
        return;
    }
    // The old connection goes first: two under one client id would push each other off.
    panel.reset();
    std::string why;
    panel = open(layout, log, why);
    if (!panel && log) fprintf(log, "epd_dash: mqtt: %s; off the broker until the layout is read again\n", why.c_str());
}

// Only the latest refusal is kept; report() shows it as "error" and it alone is enough to set
// "problem".
void MqttPanel::refuse(const std::string &topic, const std::string &why)
{
    last_error_ = printable(topic) + ": " + why;
    last_error_at_ = double(time(nullptr));
    if (log_) {
        fprintf(log_, "epd_dash: mqtt: refused %s\n", last_error_.c_str());
        fflush(log_);
    }
}

void MqttPanel::push(Dashboard &dashboard, const PushCommand &command, const MqttMessage &message)
{
    // Comes before the switch because such a message has an empty payload: a text that is too long
    // would otherwise blank its slot.
    if (message.too_large) {
        refuse(message.topic, "a message of " + std::to_string(message.size) + " bytes is over the limit of " +
                                  std::to_string(settings_.max_bytes) + " bytes");
        return;
    }
    switch (command.kind) {
    case PushCommand::Picture: {
        // QoS 1 may bring the same message twice: shown once.
        if (message.payload == last_picture_ && dashboard.showing_picture()) return;
        epd::Canvas glass = dashboard.glass();
        std::string why;
        if (!convert_pushed_picture(message.payload, settings_, glass, why)) {
            refuse(message.topic, why);
            return;
        }
        // Remembered only once converted, so a bad picture sent twice is refused twice and does
        // not displace the last good one.
        last_picture_ = message.payload;
        dashboard.show_picture(glass);
        break;
    }
    case PushCommand::PictureClear:
        last_picture_.clear();
        dashboard.clear_picture();
        break;
    case PushCommand::Text: {
        const std::string text = valid_utf8(message.payload);
        // Reported but not dropped: the repaired text still goes to the slot.
        if (text != message.payload) refuse(message.topic, "the text is not UTF-8: shown with its bad bytes replaced");
        dashboard.set_slot(command.slot, text);
        break;
    }
    case PushCommand::Screen:
        if (!dashboard.choose_screen(printable(message.payload))) {
            refuse(message.topic, "the layout has no screen '" + printable(message.payload) + "'");
        }
        break;
    case PushCommand::Refresh: dashboard.refresh_now(); break;
    case PushCommand::None: break;
    }
}

void MqttPanel::take(Dashboard &dashboard)
{
    // The news is taken before the messages. Clearing both copies makes the next report() publish
    // state and glass even if they have not changed.
    if (link_->take_connected()) {
        announce_ = true;
        state_sent_.clear();
        glass_sent_.clear();
    }
    for (const MqttMessage &m : link_->take_messages()) {
        // Home Assistant sends "online" here when it starts and then needs the configs. The topic
        // is handled first and never reaches the push commands or the sources.
        if (m.topic == topics_.discovery_status()) {
            if (m.payload == "online") announce_ = true;
            continue;
        }
        const PushCommand command = topics_.parse(m.topic);
        if (command.kind != PushCommand::None) {
            push(dashboard, command, m);
        } else if (m.too_large) {
            refuse(m.topic, "a message of " + std::to_string(m.size) + " bytes is over the limit of " +
                                std::to_string(settings_.max_bytes) + " bytes");
        } else {
            dashboard.offer(m.topic, m.payload);
        }
    }
    // Done once after the loop, however many messages asked for it. While the link is down
    // announce_ stays set, so the request waits for a later call.
    if (announce_ && settings_.discovery && link_->connected()) {
        publish_discovery(dashboard.layout());
        announce_ = false;
    }
}

void MqttPanel::publish_discovery(const Layout &layout)
{
    for (const auto &[topic, config] : discovery_configs(layout, settings_, topics_)) link_->publish(topic, config, true);
}

void MqttPanel::report(const Dashboard &dashboard, double now)
{
    if (!link_->connected()) return;
    Json state;
    state["refresh"] = dashboard.last_refresh();
    state["refreshed_at"] = iso_time(dashboard.last_refresh_at());
    state["screen"] = dashboard.screen_name();
    state["picture"] = dashboard.showing_picture();
    Json errors = Json::object();
    for (const auto &[name, s] : dashboard.values().states()) {
        // Only failing sources are listed, so an empty object means that none is failing. The
        // repair keeps the JSON valid UTF-8 whatever a source put in its error.
        if (s.failing) errors[name] = valid_utf8(s.error);
    }
    state["sources"] = errors;
    Json slots = Json::object();
    for (const auto &[slot, text] : dashboard.values().slots()) slots[slot] = text;
    state["slots"] = slots;
    state["error"] = last_error_;
    state["error_at"] = iso_time(last_error_at_);
    state["problem"] = !last_error_.empty() || !errors.members().empty();
    (void)now;
    // The text is compared as a whole, so a value that changes on each call, such as the current
    // time, would cause a publish every time; `now` is left out of it. state_sent_ follows only a
    // successful publish, so a failed one is tried again at the next report.
    const std::string text = state.dump();
    if (text != state_sent_ && link_->publish(topics_.state(), text, true)) state_sent_ = text;
    if (!settings_.publish_glass) return;
    std::vector<uint8_t> png;
    std::string why;
    if (!encode_frame_png(dashboard.glass(), png, why)) return;
    // The encoded bytes are compared, so an unchanged glass costs an encoding but no message.
    if (png != glass_sent_ && link_->publish(topics_.glass(), std::string(png.begin(), png.end()), true)) {
        glass_sent_ = std::move(png);
    }
}

}  // namespace epd_dash
